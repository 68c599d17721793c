/*
 * Joins a client to a test by direct calls, so the callbacks run before send, deliver, bringUp or
 * bringDown returns; a callback that is not set is skipped.
 */
#include "MemoryConnection.h"

namespace testsupport
{
void MemoryConnection::send (juce::MemoryBlock& message)
{
    // Recorded before the peer is called, since the peer may answer at once and cause another
    // send; sent thus keeps the order of sending.
    sent.push_back (message);

    if (toPeer)
        toPeer (message);
}

void MemoryConnection::bringUp()
{
    if (onAvailable)
        onAvailable();
}

void MemoryConnection::bringDown()
{
    if (onUnavailable)
        onUnavailable();
}

bool MemoryConnection::deliver (const juce::MemoryBlock& message)
{
    if (! onReceive)
    {
        ++discarded;
        return false;
    }

    // A copy: the client may clear the callback while it runs.
    auto receive = onReceive;
    receive (message);
    return true;
}

juce::MemoryBlock fullSyncRequest()
{
    const uint8_t bytes[] { 0xAD, 0x10, 0xA7, 0xB0 };
    return { bytes, sizeof (bytes) };
}
} // namespace testsupport
