#include "HexTools.h"

#include <firmware/FirmwareArchiveEntry.h>
#include <firmware/ImageBlock.h>
#include <firmware/IntelHexDecoder.h>

#include <gtest/gtest.h>

#include <cstring>

using hextools::Bytes;

namespace
{
std::optional<std::vector<ImageBlock>> blocksOf (const std::string& text, juce::String* whyNot = nullptr)
{
    juce::MemoryInputStream stream (text.data(), text.size(), false);
    return buildImageBlocks (stream, whyNot);
}

// A stream that does not announce its length and holds count bytes.
class UnannouncedStream final : public juce::InputStream
{
public:
    explicit UnannouncedStream (std::int64_t count) : total (count) {}
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return position >= total; }
    int read (void* dest, int bytes) override
    {
        const auto n = static_cast<int> (std::min<std::int64_t> (bytes, total - position));
        std::memset (dest, ':', static_cast<std::size_t> (std::max (n, 0)));
        position += std::max (n, 0);
        return std::max (n, 0);
    }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 to) override
    {
        position = to;
        return true;
    }

private:
    std::int64_t total, position = 0;
};
} // namespace

// Blocks of runs that do not begin on a page: 0xFF where the image holds nothing, the image's bytes at
// their offsets, as intelhex's padded binary of the same range has them; runs that share a page each
// hold the whole page.
TEST (ImageBlock, HoldTheImageAndPadTheRest)
{
    hextools::ScratchFolder folder;
    const auto one = folder.write ("one.bin", hextools::randomBytes (600, 5));
    const auto a = folder.write ("a.bin", hextools::randomBytes (0x50, 6));
    const auto b = folder.write ("b.bin", hextools::randomBytes (0x180, 7));
    hextools::srecCat ({ one.getFullPathName(), "-binary", "-offset", "0x08000010", "-o", folder.file ("offset.hex").getFullPathName(), "-intel" });
    hextools::srecCat ({ a.getFullPathName(), "-binary", "-offset", "0x08000000", b.getFullPathName(), "-binary", "-offset", "0x08000080",
                         "-o", folder.file ("shared.hex").getFullPathName(), "-intel" });

    struct Expected
    {
        std::uint32_t start, end;
    };
    struct Case
    {
        const char* name;
        std::vector<Expected> blocks;
    };
    for (const auto& c : { Case { "offset.hex", { { 0x08000000, 0x08000300 } } },
                           Case { "shared.hex", { { 0x08000000, 0x08000100 }, { 0x08000000, 0x08000200 } } } })
    {
        SCOPED_TRACE (c.name);
        const auto hex = folder.file (c.name);
        const auto blocks = blocksOf (hex.loadFileAsString().toStdString());
        ASSERT_TRUE (blocks.has_value());
        ASSERT_EQ (blocks->size(), c.blocks.size());
        for (std::size_t i = 0; i < c.blocks.size(); ++i)
        {
            const auto& block = (*blocks)[i];
            EXPECT_EQ (block.start, c.blocks[i].start);
            EXPECT_EQ (block.end, c.blocks[i].end);
            EXPECT_EQ (block.startPage, block.start / 256);
            EXPECT_EQ (block.endPage, block.end / 256);
            EXPECT_EQ (block.data, hextools::intelhexBinArray (hex, block.start, block.end - 1, 0xFF)) << "block " << i;
        }
    }
}

// An image that decoded with any error but a line's odd character, or that holds nothing, or more
// than the bounds allow, gives no blocks, so nothing of it is ever written.
TEST (ImageBlock, DamagedOrOversizedImagesBuildNone)
{
    // Three 16-byte records; the middle one's checksum is off. Decoded, it would leave a hole that
    // a block fills with 0xFF.
    const std::string good = ":10000000000102030405060708090A0B0C0D0E0F78\n"
                             ":10001000101112131415161718191A1B1C1D1E1F68\n"
                             ":10002000202122232425262728292A2B2C2D2E2F58\n"
                             ":00000001FF\n";
    ASSERT_TRUE (blocksOf (good).has_value());

    struct Case
    {
        const char* label;
        std::string text;
        const char* reason;
    };
    const Case cases[] {
        { "one bad checksum", juce::String (good).replace ("1E1F68", "1E1F69").toStdString(), "the image has damaged records" },
        { "a bad digit", juce::String (good).replace ("1E1F68", "1E1G68").toStdString(), "the image has damaged records" },
        { "no data", ":00000001FF\n", "the image holds no data" },
        { "nothing", "", "the image holds no data" },
        { "no record mark", "garbage\n", "the image has damaged records" },
        { "span too wide", ":0100000000FF\n:020000040200F8\n:0100000000FF\n", "the image is too large" },
        { "the top page", ":02000004FFFFFC\n:01FFF0000010\n", "the image reaches the end of the address space" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::String whyNot;
        EXPECT_FALSE (blocksOf (c.text, &whyNot).has_value());
        EXPECT_EQ (whyNot, c.reason);
    }
}

// An entry is read whole only up to its bound, whether it announces its length or not.
TEST (ImageBlock, EntriesAreReadWithinTheirBound)
{
    juce::MemoryInputStream announced ("0123456789", 10, false);
    EXPECT_FALSE (readArchiveEntry (announced, 9).has_value());
    announced.setPosition (0);
    ASSERT_TRUE (readArchiveEntry (announced, 10).has_value());

    UnannouncedStream endless (std::int64_t { 1 } << 40);
    EXPECT_FALSE (readArchiveEntry (endless, 1 << 20).has_value());
    EXPECT_LE (endless.getPosition(), (1 << 20) + 65536) << "reading stopped at the bound";

    UnannouncedStream tooLong (maxArchiveEntryBytes + 1);
    juce::String whyNot;
    EXPECT_FALSE (buildImageBlocks (tooLong, &whyNot).has_value());
    EXPECT_EQ (whyNot, "the image cannot be read or is too long");
}

// The archive entry chosen by name parts: the first in archive order holding every part.
TEST (ImageBlock, FindsArchiveEntriesByNameParts)
{
    juce::ZipFile::Builder builder;
    const auto add = [&] (const char* name, const char* content, int compression)
    {
        builder.addEntry (new juce::MemoryInputStream (content, std::strlen (content), true), compression, name, juce::Time());
    };
    add ("HurlakFp-no-nrf-2.5.hex", "main rx", 0);
    add ("images/HurlakPp-2.5.hex", "main tx with nrf", 9);
    add ("images/HurlakPp-no-nrf-2.5.hex", "main tx", 9);
    add ("penrik2.5_nordic_rx.hex", "radio rx", 0);
    juce::MemoryOutputStream zipBytes;
    ASSERT_TRUE (builder.writeToStream (zipBytes, nullptr));
    juce::MemoryInputStream zipStream (zipBytes.getData(), zipBytes.getDataSize(), false);
    juce::ZipFile archive (zipStream);

    struct Case
    {
        juce::StringArray parts;
        const char* content;
    };
    const Case cases[] {
        { { "HurlakPp", "-no-nrf" }, "main tx" },
        { { "HurlakFp", "-no-nrf" }, "main rx" },
        { { "HurlakPp" }, "main tx with nrf" },
        { { "penrik2.5_nordic_rx" }, "radio rx" },
        { {}, "main rx" },
        { { "hurlakpp" }, nullptr },
        { { "penrik2.5_nordic_tx" }, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parts.joinIntoString ("+"));
        const auto entry = findArchiveEntry (archive, c.parts);
        if (c.content == nullptr)
        {
            EXPECT_EQ (entry, nullptr);
            continue;
        }
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->readEntireStreamAsString(), c.content);
    }
}
