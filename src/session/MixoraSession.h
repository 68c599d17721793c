#pragma once

#include "ChannelUID.h"

#include <sync/Property_Base.h>

#include <juce_core/juce_core.h>

#include <array>

/** The mixer session: its channel slots and the sound-pad channel. Message thread only. */
class MixoraSession
{
public:
    using ChannelUIDProperty = LocalProperty<ChannelUID>;

    static constexpr int numDeviceChannels = 7;
    static constexpr int numVirtualChannels = 6;

    /** A channel slot; empty while its source names no device. */
    struct Channel
    {
        ChannelUIDProperty uid;
    };

    /** The channel that carries the sound pads; its source is the empty one (no device, type 1) while
        the session has no sound-pad channel. */
    struct SoundsChannel
    {
        ChannelUIDProperty uid;
    };

    MixoraSession() = default;

    /** True when no device channel and no virtual channel holds a source. */
    bool hasNoChannels() const;

    std::array<Channel, numDeviceChannels> deviceChannels;
    std::array<Channel, numVirtualChannels> virtualChannels;
    SoundsChannel soundsChannel;

    JUCE_DECLARE_NON_COPYABLE (MixoraSession)
};
