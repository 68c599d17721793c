/*
 * Maps a device's vendor and product ids to the kind of firmware it takes, and tests whether a
 * stream plausibly holds that kind before anyone uses it. A caller gets the family from
 * firmwareFamilyOf and passes it with the stream to checkFirmwareFamily, which picks the matching
 * check. The checks share no state; each rewinds the stream first, measures it by reading, looks
 * at its leading bytes or directory, and rewinds again. A true result therefore means the stream
 * stands at its start, ready to be read.
 */
#include "FirmwareFamily.h"

#include <sync/ValidatedText.h>

#include <BuildSettings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace
{
bool isOneOf (std::uint16_t productId, std::initializer_list<std::uint16_t> ids)
{
    return std::find (ids.begin(), ids.end(), productId) != ids.end();
}

bool rewind (juce::InputStream& stream)
{
    return stream.setPosition (0);
}

// The stream's length by what it announces and by reading it to the end, or -1 when either passes
// limit. The bytes are read in small steps and dropped.
std::int64_t boundedLength (juce::InputStream& stream, std::int64_t limit)
{
    // An unknown length is announced as a negative number and passes here, so the reading below
    // has to enforce the limit too. Counting begins at the current position, which is why callers
    // rewind first.
    const auto announced = stream.getTotalLength();
    if (announced > limit)
        return -1;

    std::array<char, 16384> buffer {};
    std::int64_t total = 0;

    for (;;)
    {
        const auto got = stream.read (buffer.data(), static_cast<int> (buffer.size()));
        // A read error ends the count just as the end of the stream does.
        if (got <= 0)
            break;
        total += got;
        if (total > limit)
            return -1;
    }

    return total;
}

std::uint32_t littleEndianWord (const std::uint8_t* p) noexcept
{
    // Each byte is widened before its shift, since a promoted int would overflow for a top byte of
    // 0x80 or more. The bytes 01 02 00 20 give 0x20000201.
    return static_cast<std::uint32_t> (p[0]) | static_cast<std::uint32_t> (p[1]) << 8 | static_cast<std::uint32_t> (p[2]) << 16
           | static_cast<std::uint32_t> (p[3]) << 24;
}

// Does no length check: bytes must hold at least as many elements as the signature.
bool startsWith (const std::uint8_t* bytes, std::initializer_list<std::uint8_t> signature) noexcept
{
    return std::equal (signature.begin(), signature.end(), bytes);
}

bool isPlainRelativePath (const juce::String& name)
{
    // The archive's names are taken as bytes: one that is no well-formed text is refused before any
    // string function steps through it.
    const auto* raw = name.toRawUTF8();
    if (! validUtf8Text (raw, std::strlen (raw)).has_value())
        return false;

    // Backslashes become slashes before the split, so "a\..\b" is refused for its middle part,
    // while "a..b" passes because only a whole part equal to ".." counts.
    if (name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('\\') || name.containsChar (0))
        return false;

    // Both separators count: an archive made elsewhere may use either.
    for (const auto& part : juce::StringArray::fromTokens (name.replaceCharacter ('\\', '/'), "/", ""))
        if (part == "..")
            return false;

    return true;
}
} // namespace

FirmwareFamily firmwareFamilyOf (std::uint16_t vendorId, std::uint16_t productId) noexcept
{
    // Must come before the maker test: product 61 takes a ZIP archive from this vendor but a raw
    // image from the maker.
    if (vendorId == BuildSettings::secondVendorId && productId == 61)
        return FirmwareFamily::zipArchive;

    if (vendorId != BuildSettings::makerVendorId)
        return FirmwareFamily::none;

    if (isOneOf (productId, { 8, 9, 10, 11, 21, 22, 26, 27, 28, 29, 34, 35, 51, 52, 53, 54, 58, 59, 60, 61, 62, 63, 74, 75, 76, 77, 84, 90,
                              91, 101, 103, 122, 123 }))
        return FirmwareFamily::rawImage;

    if (isOneOf (productId, { 30, 31, 41, 42, 45, 46, 68, 70, 86, 88, 95, 97, 99, 105, 106, 110, 112, 125, 129 }))
        return FirmwareFamily::zipArchive;

    if (isOneOf (productId, { 48, 55, 56, 79, 80, 85, 114, 115, 120, 121 }))
        return FirmwareFamily::consoleImage;

    return FirmwareFamily::none;
}

std::int64_t maxFirmwareBytes (FirmwareFamily family) noexcept
{
    switch (family)
    {
        case FirmwareFamily::rawImage: return maxRawImageBytes;
        case FirmwareFamily::zipArchive: return maxZipArchiveBytes;
        case FirmwareFamily::consoleImage: return maxConsoleImageBytes;
        case FirmwareFamily::none: break;
    }
    return 0;
}

bool checkRawFirmwareImage (juce::InputStream& stream)
{
    if (! rewind (stream))
        return false;

    std::array<std::uint8_t, 8> head {};
    const bool readHead = stream.read (head.data(), static_cast<int> (head.size())) == static_cast<int> (head.size());

    if (! rewind (stream))
        return false;
    const auto length = boundedLength (stream, maxRawImageBytes);
    // The rewind comes first in the condition so that a refused stream is also back at its start.
    // A length of -1, meaning over the limit, falls below the minimum and is refused here.
    if (! rewind (stream) || ! readHead || length < minRawImageBytes)
        return false;

    // ZIP and gzip signatures: a packed file is no raw image.
    if (startsWith (head.data(), { 0x50, 0x4B, 0x03, 0x04 }) || startsWith (head.data(), { 0x1F, 0x8B }))
        return false;

    // Either word being all zeros or all ones is enough to refuse the image.
    for (const auto word : { littleEndianWord (head.data()), littleEndianWord (head.data() + 4) })
        if (word == 0 || word == 0xFFFFFFFFu)
            return false;

    return true;
}

bool checkZipFirmwareArchive (juce::InputStream& stream)
{
    if (! rewind (stream))
        return false;

    // The ZIP reader finds its directory from the end: the length must be known, and within bounds.
    const auto length = boundedLength (stream, maxZipArchiveBytes);
    // Refuses an empty or oversized stream, and one whose announced length is unknown or differs
    // from the bytes read.
    if (! rewind (stream) || length <= 0 || stream.getTotalLength() != length)
        return false;

    // The inner scope destroys the ZIP reader, which works on the caller's stream, before the
    // final rewind.
    bool valid = false;
    {
        juce::ZipFile zip (stream);
        std::int64_t unpacked = 0;
        valid = zip.getNumEntries() > 0;

        for (int i = 0; valid && i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);
            // The null test must stay first, as the rest dereferences entry. Comparing with the
            // remaining allowance keeps the sum from overflowing: with a limit of 100 and 70
            // already counted, an entry of 31 is refused.
            valid = entry != nullptr && ! entry->isSymbolicLink && isPlainRelativePath (entry->filename)
                    && entry->uncompressedSize >= 0 && entry->uncompressedSize <= maxZipArchiveBytes - unpacked;
            if (valid)
                unpacked += entry->uncompressedSize;
        }
    }

    return rewind (stream) && valid;
}

bool checkConsoleFirmwareImage (juce::InputStream& stream)
{
    if (! rewind (stream))
        return false;

    std::array<std::uint8_t, 2> head {};
    const bool readHead = stream.read (head.data(), static_cast<int> (head.size())) == static_cast<int> (head.size());

    if (! rewind (stream))
        return false;
    const auto length = boundedLength (stream, maxConsoleImageBytes);

    // Only the gzip signature and the packed size are tested; nothing is unpacked.
    return rewind (stream) && readHead && length >= 2 && startsWith (head.data(), { 0x1F, 0x8B });
}

bool checkFirmwareFamily (FirmwareFamily family, juce::InputStream& stream)
{
    switch (family)
    {
        case FirmwareFamily::rawImage: return checkRawFirmwareImage (stream);
        case FirmwareFamily::zipArchive: return checkZipFirmwareArchive (stream);
        case FirmwareFamily::consoleImage: return checkConsoleFirmwareImage (stream);
        case FirmwareFamily::none: break;
    }
    return false;
}
