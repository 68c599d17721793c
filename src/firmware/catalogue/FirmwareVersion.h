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

    constexpr bool operator== (const FirmwareVersion&) const = default;
    /** Major, then minor, then patch; spelled out, as the defaulted form compares each part with a
        literal zero that some compilers report as a null pointer constant. */
    constexpr std::strong_ordering operator<=> (const FirmwareVersion& other) const noexcept { return key() <=> other.key(); }

    /** True when this version is other or later. */
    bool isAtLeast (const FirmwareVersion& other) const noexcept { return *this >= other; }

    /** "major.minor.patch" in decimal. */
    juce::String toString() const { return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch); }

private:
    constexpr std::uint32_t key() const noexcept
    {
        return static_cast<std::uint32_t> (major) << 16 | static_cast<std::uint32_t> (minor) << 8
               | static_cast<std::uint32_t> (patch);
    }
};
