#pragma once

#include <juce_core/juce_core.h>

#include <compare>
#include <cstdint>

/** A three-part firmware version, compared major first. */
struct FirmwareVersion
{
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;

    auto operator<=> (const FirmwareVersion&) const = default;

    /** True when this version is other or later. */
    bool isAtLeast (const FirmwareVersion& other) const noexcept { return *this >= other; }

    /** "major.minor.patch" in decimal. */
    juce::String toString() const { return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch); }
};
