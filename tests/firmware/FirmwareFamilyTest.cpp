/*
 * Tests which firmware bytes each family's check accepts, and which family a vendor and product id
 * pair maps to. Small builders assemble raw, ZIP and gzip images in memory, so that a row can bend
 * one detail and leave the rest well formed. The table test wraps those bytes in a JUCE stream and
 * passes them to checkFirmwareFamily. The next test joins both halves by running embedded images
 * through firmwareFamilyOf and then the check, and the last one pins the mapping alone.
 */
#include "FixtureFirmwareImages.h"

#include <firmware/catalogue/FirmwareFamily.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits, low byte first, as ZIP fields need; higher bits are dropped by the
// casts. 0x031E becomes 1E 03.
void put16 (Bytes& b, std::uint32_t v)
{
    b.push_back (static_cast<std::uint8_t> (v));
    b.push_back (static_cast<std::uint8_t> (v >> 8));
}

// Writes the low half first, so the whole word is little-endian: 0x04034b50 comes out as 50 4B 03
// 04, the same head that the table puts on a raw image.
void put32 (Bytes& b, std::uint32_t v)
{
    put16 (b, v & 0xFFFFu);
    put16 (b, v >> 16);
}

struct ZipEntrySpec
{
    std::string name;
    // Stored uncompressed, so its real length serves as the compressed size, whatever claimedSize
    // says.
    std::string data;
    std::uint32_t claimedSize;          // the uncompressed size the directory claims
    std::uint32_t externalAttributes = 0x81A40000u;   // a regular file, rw-r--r--
};

// A ZIP of stored entries, written field by field, so that a test can make it claim what it likes.
Bytes makeZip (const std::vector<ZipEntrySpec>& entries)
{
    // The directory grows in its own buffer because it has to follow the last entry's data, while
    // its records are easiest to write alongside each entry.
    Bytes zip, directory;

    for (const auto& e : entries)
    {
        // Must be read before the local header is appended, as the directory record points back to
        // it. An entry "a.hex" holding "a" takes 30 + 5 + 1 bytes, so the next one starts at 36.
        const auto offset = static_cast<std::uint32_t> (zip.size());
        put32 (zip, 0x04034b50u);
        // Method 0 means stored. The date 0x21 is month 1, day 1 of the format's first year; a
        // plain zero would give month and day 0.
        put16 (zip, 20); put16 (zip, 0); put16 (zip, 0); put16 (zip, 0); put16 (zip, 0x21);
        put32 (zip, 0); put32 (zip, static_cast<std::uint32_t> (e.data.size())); put32 (zip, e.claimedSize);
        put16 (zip, static_cast<std::uint32_t> (e.name.size())); put16 (zip, 0);
        zip.insert (zip.end(), e.name.begin(), e.name.end());
        zip.insert (zip.end(), e.data.begin(), e.data.end());

        put32 (directory, 0x02014b50u);
        // The high byte 3 marks a Unix origin, which gives the top half of externalAttributes its
        // meaning as a file mode: 0x81A4 is a regular file, 0xA1FF a symbolic link.
        put16 (directory, 0x031E); put16 (directory, 20); put16 (directory, 0); put16 (directory, 0);
        put16 (directory, 0); put16 (directory, 0x21);
        put32 (directory, 0); put32 (directory, static_cast<std::uint32_t> (e.data.size())); put32 (directory, e.claimedSize);
        put16 (directory, static_cast<std::uint32_t> (e.name.size())); put16 (directory, 0); put16 (directory, 0);
        put16 (directory, 0); put16 (directory, 0); put32 (directory, e.externalAttributes); put32 (directory, offset);
        directory.insert (directory.end(), e.name.begin(), e.name.end());
    }

    // Taken before the directory is appended, since the end record needs the position where it
    // starts. With no entries this is 0 and the archive is just the end record.
    const auto directoryOffset = static_cast<std::uint32_t> (zip.size());
    zip.insert (zip.end(), directory.begin(), directory.end());
    put32 (zip, 0x06054b50u);
    put16 (zip, 0); put16 (zip, 0);
    put16 (zip, static_cast<std::uint32_t> (entries.size())); put16 (zip, static_cast<std::uint32_t> (entries.size()));
    put32 (zip, static_cast<std::uint32_t> (directory.size())); put32 (zip, directoryOffset);
    put16 (zip, 0);
    return zip;
}

// A raw image of size bytes whose first two words are the given ones.
Bytes rawImage (std::size_t size, std::uint32_t stack = 0x20004000u, std::uint32_t reset = 0x08000101u)
{
    Bytes b;
    put32 (b, stack);
    put32 (b, reset);
    // Fills the rest with a repeating pattern that depends on the position: index 8 gets 56, index
    // 37 gets 259 cut to 3.
    while (b.size() < size)
        b.push_back (static_cast<std::uint8_t> (b.size() * 7));
    // Shortens the image only when size is under the 8 bytes of the two words; otherwise the loop
    // has already reached it.
    b.resize (size);
    return b;
}

Bytes withHead (Bytes b, std::initializer_list<std::uint8_t> head)
{
    // Overwrites in place and keeps the length, so b must be at least as long as head.
    std::copy (head.begin(), head.end(), b.begin());
    return b;
}

Bytes gzipOf (const char* text)
{
    juce::MemoryOutputStream out;
    {
        // The inner scope matters: destroying the compressor writes the remaining data and the
        // gzip trailer, so out is complete only after it. The window bits select a gzip wrapper
        // instead of zlib's.
        juce::GZIPCompressorOutputStream gzip (out, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gzip.writeString (text);
    }
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

std::unique_ptr<juce::InputStream> streamOf (const Bytes& b)
{
    // The final true makes the stream keep its own copy, so it may outlive b.
    return std::make_unique<juce::MemoryInputStream> (b.data(), b.size(), true);
}
} // namespace

TEST (FirmwareFamily, EachFamilyCheckAcceptsItsFormAndRefusesTheRest)
{
    constexpr auto raw = FirmwareFamily::rawImage;
    constexpr auto zip = FirmwareFamily::zipArchive;
    constexpr auto console = FirmwareFamily::consoleImage;

    // Rows sit in pairs around a limit where there is one: 38 bytes pass and 37 fail, and the raw
    // bound itself is still accepted. In the row with two entries, each claims half the ZIP bound
    // plus one, so only their sum is too large: for a bound of 100, 51 + 51 = 102.
    const struct
    {
        const char* label;
        FirmwareFamily family;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        { "raw image of 38 bytes", raw, rawImage (38), true },
        { "raw image of 37 bytes", raw, rawImage (37), false },
        { "raw image at its bound", raw, rawImage (static_cast<std::size_t> (maxRawImageBytes)), true },
        { "raw image past its bound", raw, rawImage (static_cast<std::size_t> (maxRawImageBytes) + 1), false },
        { "raw image that is a ZIP", raw, withHead (rawImage (64), { 0x50, 0x4B, 0x03, 0x04 }), false },
        { "raw image that is gzip", raw, withHead (rawImage (64), { 0x1F, 0x8B }), false },
        { "erased flash", raw, rawImage (64, 0xFFFFFFFFu, 0xFFFFFFFFu), false },
        { "erased reset address", raw, rawImage (64, 0x20004000u, 0xFFFFFFFFu), false },
        { "empty stack address", raw, rawImage (64, 0, 0x08000101u), false },
        { "ZIP with one entry", zip, makeZip ({ { "rx/firmware.hex", "data", 4 } }), true },
        { "ZIP without entries", zip, makeZip ({}), false },
        { "ZIP whose entry claims more than the bound", zip, makeZip ({ { "rx.hex", "data", 0x7FFFFFFFu } }), false },
        { "ZIP whose entries together pass the bound", zip,
          makeZip ({ { "a.hex", "a", static_cast<std::uint32_t> (maxZipArchiveBytes / 2 + 1) },
                     { "b.hex", "b", static_cast<std::uint32_t> (maxZipArchiveBytes / 2 + 1) } }),
          false },
        { "ZIP with a link", zip, makeZip ({ { "rx.hex", "/etc/passwd", 11, 0xA1FF0000u } }), false },
        { "ZIP reaching outside its folder", zip, makeZip ({ { "../rx.hex", "data", 4 } }), false },
        { "ZIP with an absolute path", zip, makeZip ({ { "/tmp/rx.hex", "data", 4 } }), false },
        { "ZIP with a name that is no text", zip, makeZip ({ { "rx\xc3.hex\xe2", "data", 4 } }), false },
        { "ZIP that is a raw image", zip, rawImage (4096), false },
        { "console image", console, gzipOf ("a tar archive"), true },
        { "console file that is no gzip", console, rawImage (4096), false },
        { "console file of one byte", console, Bytes { 0x1F }, false },
        { "nothing at all", raw, Bytes {}, false },
        { "no family", FirmwareFamily::none, rawImage (64), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto stream = streamOf (c.bytes);
        EXPECT_EQ (checkFirmwareFamily (c.family, *stream), c.accepted);
        // Checked for refused and empty input too, not just for accepted images.
        EXPECT_EQ (stream->getPosition(), 0);   // left at the start for the updater
    }
}

TEST (FirmwareFamily, TheBuiltInImagesPassTheirFamilysCheck)
{
    // Declared first so that it is destroyed last, after the image streams obtained below.
    testsupport::FixtureFirmwareImagesScope images;
    const auto maker = BuildSettings::makerVendorId;

    for (const std::uint16_t productId : { 35, 21, 8, 28, 26, 41, 68, 86, 90, 122, 95, 105, 129, 110, 99, 30, 51, 53, 58, 62, 74, 76 })
    {
        SCOPED_TRACE (productId);
        auto image = getEmbeddedFirmwareImage (productId, false);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer; a missing
        // image ends the whole test.
        ASSERT_NE (image, nullptr);
        EXPECT_TRUE (checkFirmwareFamily (firmwareFamilyOf (maker, productId), *image));
    }

    // The second vendor's 61 takes the ZIP that the maker's 61 (a wired device's update mode) refuses.
    auto skarvo = getEmbeddedFirmwareImage (61, false);
    ASSERT_NE (skarvo, nullptr);
    EXPECT_TRUE (checkFirmwareFamily (firmwareFamilyOf (BuildSettings::secondVendorId, 61), *skarvo));
    // Reuses the stream just read, which relies on the check rewinding it; otherwise the refusal
    // could come from the position and not from the family.
    EXPECT_FALSE (checkFirmwareFamily (firmwareFamilyOf (maker, 61), *skarvo));
}

// Both ids count: 61 gives a different family for each vendor, and 21, known under the maker,
// gives none under 0x1234.
TEST (FirmwareFamily, FamiliesFollowTheUpdaterOfEachDevice)
{
    const auto maker = BuildSettings::makerVendorId;

    EXPECT_EQ (firmwareFamilyOf (maker, 21), FirmwareFamily::rawImage);
    EXPECT_EQ (firmwareFamilyOf (maker, 35), FirmwareFamily::rawImage);
    EXPECT_EQ (firmwareFamilyOf (maker, 61), FirmwareFamily::rawImage);
    EXPECT_EQ (firmwareFamilyOf (BuildSettings::secondVendorId, 61), FirmwareFamily::zipArchive);
    EXPECT_EQ (firmwareFamilyOf (maker, 106), FirmwareFamily::zipArchive);
    EXPECT_EQ (firmwareFamilyOf (maker, 85), FirmwareFamily::consoleImage);
    EXPECT_EQ (firmwareFamilyOf (maker, 7), FirmwareFamily::none);
    EXPECT_EQ (firmwareFamilyOf (0x1234, 21), FirmwareFamily::none);
}
