#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The mixes the mixer renders every block: the stream mix and eight further ones. */
enum class MixTypeMixora : std::int32_t
{
    stream = 0,
    headphone1 = 1,
    headphone2 = 2,
    headphone3 = 3,
    headphone4 = 4,
    chat = 5,
    recording = 6,
    monitor = 7,
    usb2 = 8
};

constexpr int toIndex (MixTypeMixora mix) noexcept { return static_cast<int> (mix); }

/** The name shown for a mix: its translated key in upper case, the headphone mixes numbered. Headphone
    mix 1 carries " 1" only when the system has more than one headphone output. Empty for a value
    outside 0..8. */
juce::String mixDisplayName (MixTypeMixora mix, int numHeadphoneOutputs);
