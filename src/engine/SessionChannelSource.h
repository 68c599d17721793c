#pragma once

#include "MixerChannelTypeMixora.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the aggregate device reads of the mixer session when it rebuilds its device set: the seven
    device channels and which virtual inputs are in use. The mixer session implements it. Message
    thread. */
class SessionChannelSource
{
public:
    /** One device channel, as the rebuild needs it. */
    struct DeviceChannel
    {
        static constexpr std::uint64_t noDevice = 0xffffffffu; // device id -1, kind 0

        std::uint64_t commsUID = noDevice;  // device kind in the high 32 bits, HID device id in the low
        std::uint32_t inputChannelBitmap = 1;
        bool isNonTalmirDevice = false;     // another maker's audio input
        juce::String nonTalmirDeviceUID;    // that input's endpoint key
        int numDeviceChannels = 0;          // the device's capture channels
        int headphoneIndex = -1;            // 0 to 3, or -1 for no headphone output
        MixerChannelTypeMixora mixerChannel = MixerChannelTypeMixora::stream; // stream: feeds no input

        bool isOccupied() const noexcept { return commsUID != noDevice; }
        int deviceId() const noexcept { return static_cast<int> (static_cast<std::uint32_t> (commsUID)); }
    };

    virtual ~SessionChannelSource() = default;

    /** Slot 0 to 6. */
    virtual DeviceChannel getDeviceChannel (int slot) const = 0;
    /** Whether a virtual channel of the session carries id (7 to 12) as its source. */
    virtual bool hasVirtualChannel (int id) const = 0;
};
