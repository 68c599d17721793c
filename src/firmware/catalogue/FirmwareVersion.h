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

    /** The version a text names, as manifests and files write it: the text is split at "."; fewer
        than three parts give 0.0.0; otherwise each of the first three parts gives the decimal integer
        it starts with (after optional white space and a sign; 0 when no digit follows), cut to its
        low byte ("300" is 44, "-1" is 255). Further parts are ignored. Never fails. */
    static FirmwareVersion fromString (const juce::String& text);

    /** "major.minor.patch" in decimal. */
    juce::String toString() const { return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch); }

private:
    constexpr std::uint32_t key() const noexcept
    {
        return static_cast<std::uint32_t> (major) << 16 | static_cast<std::uint32_t> (minor) << 8
               | static_cast<std::uint32_t> (patch);
    }
};
