#pragma once

#include <firmware/catalogue/FirmwareVersion.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** What the wired updater reads of a raw flash image before it sends it as it stands: its length,
    the version word at offset 32 (major in the high byte, minor in bits 4 to 7, patch in bits 0 to 3)
    and the trailing 32-bit value, both little-endian. Only the length is acted on. Any thread. */
struct WiredFirmwareImage
{
    /** Images shorter than this are refused. */
    static constexpr std::int64_t minimumLength = 38;
    static constexpr std::int64_t versionOffset = 32;

    std::uint32_t length = 0;
    FirmwareVersion version;
    std::uint32_t trailingValue = 0;

    /** The layout of the image in stream: nothing when its length is unknown, below minimumLength or
        above the raw family's bound, or when the fields cannot be read. Reads only the two fields
        and leaves the stream at its start (nothing when it cannot be rewound). */
    static std::optional<WiredFirmwareImage> read (juce::InputStream& stream);

    /** The layout of an image held in memory, as read does it. */
    static std::optional<WiredFirmwareImage> read (const void* data, std::size_t size);
};
