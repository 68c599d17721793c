#pragma once

#include "MemoryConnection.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace testsupport
{
/** A console's side of the tree exchange, built on JUCE's own, unmodified ValueTreeSynchroniser:
    it answers the full-sync request with JUCE's full sync, applies every other message with JUCE's
    applyChange and sends its own tree changes as JUCE encodes them. Like a console it does not send
    back a change that it is applying from the client. Message thread only. */
class ConsolePeer : private juce::ValueTreeSynchroniser
{
public:
    ConsolePeer (juce::ValueTree consoleState, std::shared_ptr<MemoryConnection> link);
    ~ConsolePeer() override;

    /** Sends the whole console tree, as the console does when asked. */
    void sendFullSync() { sendFullSyncCallback(); }

    juce::ValueTree state;                 // the console's tree
    std::shared_ptr<MemoryConnection> connection;

    std::vector<juce::MemoryBlock> received;   // every message from the client
    int requestsAnswered = 0;
    int changesAccepted = 0;                   // applyChange returned true
    int changesRefused = 0;
    std::vector<juce::MemoryBlock> sentToClient;

private:
    void stateChanged (const void* data, size_t size) override;
    void fromClient (const juce::MemoryBlock& message);

    bool applying = false;
};
} // namespace testsupport
