/*
 * Pulls a raw image's length, version and last four bytes out of a stream, with one seek and one
 * short read per field. The memory overload wraps its bytes in a stream and takes the same path,
 * so both apply the same bounds.
 */
#include "WiredFirmwareImage.h"

#include <firmware/catalogue/FirmwareFamily.h>

#include <array>

namespace
{
bool readAt (juce::InputStream& stream, std::int64_t position, std::uint8_t* bytes, int count)
{
    return stream.setPosition (position) && stream.read (bytes, count) == count;
}
} // namespace

std::optional<WiredFirmwareImage> WiredFirmwareImage::read (juce::InputStream& stream)
{
    const auto length = stream.getTotalLength();
    if (length < minimumLength || length > maxRawImageBytes)
        return std::nullopt;

    std::array<std::uint8_t, 2> versionWord {};
    std::array<std::uint8_t, 4> trailing {};
    const bool readFields = readAt (stream, versionOffset, versionWord.data(), 2) && readAt (stream, length - 4, trailing.data(), 4);

    // The rewind is tried even when a field could not be read, so that refusal also leaves a
    // seekable stream at its start.
    if (! stream.setPosition (0) || ! readFields)
        return std::nullopt;

    WiredFirmwareImage image;
    image.length = static_cast<std::uint32_t> (length);
    // Bytes 0x25 0x01 give 1.2.5.
    image.version = { versionWord[1], static_cast<std::uint8_t> (versionWord[0] >> 4), static_cast<std::uint8_t> (versionWord[0] & 0x0F) };
    image.trailingValue = static_cast<std::uint32_t> (trailing[0]) | static_cast<std::uint32_t> (trailing[1]) << 8
                          | static_cast<std::uint32_t> (trailing[2]) << 16 | static_cast<std::uint32_t> (trailing[3]) << 24;
    return image;
}

std::optional<WiredFirmwareImage> WiredFirmwareImage::read (const void* data, std::size_t size)
{
    // false: the bytes are not copied, so data must stay valid during the call.
    juce::MemoryInputStream stream (data, size, false);
    return read (stream);
}
