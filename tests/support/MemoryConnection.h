#pragma once

#include <sync/SyncMultiClient.h>

#include <functional>
#include <vector>

namespace testsupport
{
/** A console link in memory. What the client sends is recorded and handed to `toPeer`; the test
    (or a peer) delivers messages back with `deliver`, which a connection that is not active
    discards, as a real link does. Message thread only. */
class MemoryConnection : public SyncMultiClient::Connection
{
public:
    void send (juce::MemoryBlock& message) override;

    /** The link came up or went down. */
    void bringUp();
    void bringDown();

    /** A message from the console; returns whether the client took it (the connection was active). */
    bool deliver (const juce::MemoryBlock& message);

    std::vector<juce::MemoryBlock> sent;   // every message the client sent through this link
    int started = 0;                        // calls of start (true)
    int discarded = 0;                      // messages delivered while not active
    std::function<void (const juce::MemoryBlock&)> toPeer;

    void start (bool) override { ++started; }
};

/** The full-sync request as bytes. */
juce::MemoryBlock fullSyncRequest();
} // namespace testsupport
