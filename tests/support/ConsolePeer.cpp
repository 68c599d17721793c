/*
 * Records each client message before acting on it, answers a full-sync request, and applies the
 * rest to the console's tree while one flag holds back the echo.
 */
#include "ConsolePeer.h"

namespace testsupport
{
ConsolePeer::ConsolePeer (juce::ValueTree consoleState, std::shared_ptr<MemoryConnection> link)
    : juce::ValueTreeSynchroniser (consoleState), state (consoleState), connection (std::move (link))
{
    connection->toPeer = [this] (const juce::MemoryBlock& message) { fromClient (message); };
}

ConsolePeer::~ConsolePeer()
{
    // The handler captures this, so it must not stay on the shared link after the peer is gone.
    connection->toPeer = nullptr;
}

void ConsolePeer::stateChanged (const void* data, size_t size)
{
    if (applying)
        return;

    juce::MemoryBlock message (data, size);
    sentToClient.push_back (message);
    connection->deliver (message);
}

void ConsolePeer::fromClient (const juce::MemoryBlock& message)
{
    received.push_back (message);

    if (message == fullSyncRequest())
    {
        ++requestsAnswered;
        sendFullSyncCallback();
        return;
    }

    // applyChange calls the tree's listeners before it returns, so the flag has to span this call.
    applying = true;
    const auto accepted = juce::ValueTreeSynchroniser::applyChange (state, message.getData(), message.getSize(), nullptr);
    applying = false;

    ++(accepted ? changesAccepted : changesRefused);
}
} // namespace testsupport
