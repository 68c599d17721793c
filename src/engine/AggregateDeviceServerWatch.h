#pragma once

#include "AggregateDevice.h"

#include <platform/pipewire/PipeWireConnection.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** Rebuilds the device set once the sound server is back after a loss: the cards that went through
    the server vanished with it, and nothing else would open them again. Hears each of the server
    cards' connections come back (they reconnect apart) on its retry thread and only posts the rebuild
    to the message thread, so neither that thread nor the clock waits for it. */
class AggregateDevice::ServerWatch final : private platform::audio::PipeWireConnection::Listener, private juce::AsyncUpdater
{
public:
    ServerWatch (AggregateDevice& owner, std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> connections);
    /** No call from the connections once it returns; a posted rebuild is dropped. */
    ~ServerWatch() override;

    /** How many rebuilds a restored connection made (message thread). */
    int getRebuilds() const noexcept { return rebuilds; }

private:
    void connectionLost() override {}
    void connectionRestored() override;
    void handleAsyncUpdate() override;

    AggregateDevice& owner;
    std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> connections;
    int rebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (ServerWatch)
};
