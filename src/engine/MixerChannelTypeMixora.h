#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Every audio source of the mixer, and the few sinks that the device map names beside them. Values 0
    to 6 are also the aggregate device's seven device slots, whatever device the session puts there;
    0 to 15 key the device-to-channel map, 0 to 12 and 16 the mixer's inputs, and the recorder's tracks
    follow the same order. */
enum class MixerChannelTypeMixora : std::int32_t
{
    mic1 = 0,
    mic2 = 1,
    mic3 = 2,
    mic4 = 3,
    hdmi = 4,
    usb2 = 5,
    sounds = 6,           // device slot 6
    system = 7,           // virtual playback endpoint for system sounds
    chat = 8,             // chat playback endpoint in, chat recording endpoint out
    music = 9,
    game = 10,
    browser = 11,
    virtualPlayback = 12,
    stream = 13,          // recording endpoint fed with the stream mix; also "none" in exclusion lists
    usb2Out = 14,         // the streaming console's second stereo output pair
    monitor = 15,         // the user's monitor output device
    soundPads = 16        // the sound-pad channel of the mixer
};

/** The value as an index into tables keyed by channel type. */
constexpr int toIndex (MixerChannelTypeMixora type) noexcept { return static_cast<int> (type); }

/** The fixed upper-case label of a channel type ("MIC1", "USB2 OUT"); empty for a value outside 0..16. */
juce::String channelTypeName (MixerChannelTypeMixora type);
