#pragma once

#include "AggregateDevice.h"

#include <platform/pipewire/AudioServerChoice.h>
#include <platform/pipewire/PipeWireConnection.h>

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/** Keeps the aggregate device on the sound server. Once the server is back after a loss it rebuilds
    the device set: the cards that went through the server vanished with it, and nothing else would
    open them again. It hears each of the server cards' connections come back (they reconnect apart)
    on their retry threads and only posts the rebuild to the message thread, so neither that thread
    nor the clock waits for it.

    Started without a server, it first looks for one: every serverRetryMs a thread of its own asks
    the finder, and the first server that answers is handed to the message thread, where the
    aggregate device brings its endpoints and cards up on it; from then on it watches that server's
    connections as above. */
class AggregateDevice::ServerWatch final : private platform::audio::PipeWireConnection::Listener, private juce::AsyncUpdater
{
public:
    using Finder = std::function<platform::audio::AudioServerChoice()>;

    static constexpr int serverRetryMs = 2000;

    /** Watches the connections of the server in use. */
    ServerWatch (AggregateDevice& owner, std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> connections);
    /** Looks for a server with findServer until one answers. */
    ServerWatch (AggregateDevice& owner, Finder findServer);
    /** No call from the connections or the finder once it returns; a posted rebuild is dropped. */
    ~ServerWatch() override;

    /** How many rebuilds a restored connection made (message thread). */
    int getRebuilds() const noexcept { return rebuilds; }

private:
    void watch (std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> connections);
    void searchLoop (Finder findServer);

    void connectionLost() override {}
    void connectionRestored() override;
    void handleAsyncUpdate() override;

    AggregateDevice& owner;
    std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> connections;   // message thread
    int rebuilds = 0;

    // The search thread waits on these between tries; found hands its server to the message thread.
    std::mutex searchLock;
    std::condition_variable searchWake;
    bool exitRequested = false;
    std::optional<platform::audio::AudioServerChoice> found;
    std::thread searchThread;

    JUCE_DECLARE_NON_COPYABLE (ServerWatch)
};
