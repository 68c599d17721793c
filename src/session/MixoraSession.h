#pragma once

#include "ChannelUID.h"

#include <engine/SessionChannelSource.h>
#include <sync/Property_Base.h>

#include <juce_core/juce_core.h>

#include <array>

/** The mixer session: its channel slots and the sound-pad channel. Message thread only. */
class MixoraSession : public SessionChannelSource
{
public:
    using ChannelUIDProperty = LocalProperty<ChannelUID>;

    static constexpr int numDeviceChannels = 7;
    static constexpr int numVirtualChannels = 6;

    /** A channel slot; empty while its source names no device. */
    struct Channel
    {
        ChannelUIDProperty uid;
        /** The mixer input this channel feeds; 13 (stream) feeds none. */
        MixerChannelTypeMixora mixerChannel = MixerChannelTypeMixora::stream;
    };

    /** A channel bound to a physical source: one of the maker's devices or another maker's input. */
    struct AudioDeviceChannel : Channel
    {
        LocalProperty<bool> isNonTalmirDevice { false };
        LocalProperty<juce::String> nonTalmirDeviceUID;   // the other maker's endpoint key
        LocalProperty<int> numDeviceChannels { 0 };       // the source's capture channels
        LocalProperty<int> headphoneIndex { -1 };         // headphone mix 0 to 3 the device plays; -1 none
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

    DeviceChannel getDeviceChannel (int slot) const override;
    bool hasVirtualChannel (int id) const override;

    std::array<AudioDeviceChannel, numDeviceChannels> deviceChannels;
    std::array<Channel, numVirtualChannels> virtualChannels;
    SoundsChannel soundsChannel;

    JUCE_DECLARE_NON_COPYABLE (MixoraSession)
};
