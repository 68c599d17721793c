/*
 * Checks IntelHexDecoder against images written by srec_cat, against hand-written records with the
 * exact messages they cause, and against generated text that overruns its limits. Each case feeds
 * text or a stream to a fresh decoder and then compares the stored bytes, the address runs and the
 * recorded messages. The helpers turn those results into standard containers, so one comparison
 * covers a whole result. Two tests also pass the decoder on to buildImageBlocks, which accepts an
 * image despite character errors but refuses one that exceeded the capacity.
 */
#include "HexTools.h"

#include <firmware/ImageBlock.h>
#include <firmware/IntelHexDecoder.h>

#include <gtest/gtest.h>

#include <map>

using hextools::Bytes;
using HexRun = IntelHexDecoder::AddressRun;

namespace
{
std::string textOf (const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

// Collects the stored bytes by address, so that one comparison shows missing, extra and wrong
// bytes together. If forEachByte gave an address twice, the later value would silently replace the
// earlier one.
std::map<std::uint32_t, std::uint8_t> contentOf (const IntelHexDecoder& decoder)
{
    std::map<std::uint32_t, std::uint8_t> content;
    decoder.forEachByte ([&] (std::uint32_t address, std::uint8_t value) { content[address] = value; });
    return content;
}

// Plain pairs can be compared with what hextools::intelhexSegments returns. A run's end is
// exclusive and needs 64 bits, because a run up to the top of the 32-bit address space ends at
// 0x100000000.
std::vector<std::pair<std::uint64_t, std::uint64_t>> runsOf (const IntelHexDecoder& decoder)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    for (const auto& run : decoder.addressRuns())
        runs.emplace_back (run.start, run.end);
    return runs;
}

std::vector<std::string> linesOf (const juce::StringArray& texts)
{
    std::vector<std::string> lines;
    for (const auto& text : texts)
        lines.push_back (text.toStdString());
    return lines;
}

// The ASSERTs return from this helper at the first mismatch, but the calling test goes on with its
// own checks.
void expectHolds (const IntelHexDecoder& decoder, std::uint32_t at, const Bytes& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const auto held = decoder.find (at + static_cast<std::uint32_t> (i));
        ASSERT_TRUE (held.has_value()) << "address " << at + i;
        ASSERT_EQ (*held, bytes[i]) << "address " << at + i;
    }
}
} // namespace

// Images written by srec_cat decode to the bytes they were made from, with the runs that intelhex finds.
TEST (IntelHexDecoder, ReadsWhatSrecCatWrites)
{
    hextools::ScratchFolder folder;
    const auto firmware = hextools::randomBytes (5000, 1);
    const auto first = hextools::randomBytes (3000, 2);
    const auto second = hextools::randomBytes (0x300, 3); // across the 64 KiB boundary at 0x08020000
    const auto fw = folder.write ("fw.bin", firmware);
    const auto a = folder.write ("a.bin", first);
    const auto b = folder.write ("b.bin", second);

    hextools::srecCat ({ fw.getFullPathName(), "-binary", "-offset", "0x08000000", "-o", folder.file ("fw.hex").getFullPathName(), "-intel" });
    // The first part fills 0x08000000 up to 0x08000BB8 and the second 0x0801FF00 up to 0x08020200.
    // The gap between them must give two runs, while the second part stays a single run although
    // its upper address half changes inside it.
    hextools::srecCat ({ a.getFullPathName(), "-binary", "-offset", "0x08000000", b.getFullPathName(), "-binary", "-offset", "0x0801FF00",
                         "-o", folder.file ("two.hex").getFullPathName(), "-intel" });

    struct Case
    {
        const char* name;
        std::vector<std::pair<std::uint32_t, const Bytes*>> parts;
    };
    for (const auto& c : { Case { "fw.hex", { { 0x08000000u, &firmware } } },
                           Case { "two.hex", { { 0x08000000u, &first }, { 0x0801FF00u, &second } } } })
    {
        SCOPED_TRACE (c.name);
        const auto hex = folder.file (c.name);
        IntelHexDecoder decoder;
        decoder.decode (textOf (hex));

        EXPECT_EQ (decoder.getErrorCount(), 0) << decoder.getErrors().joinIntoString ("\n");
        EXPECT_EQ (decoder.getWarningCount(), 0) << decoder.getWarnings().joinIntoString ("\n");
        std::size_t total = 0;
        for (const auto& [at, bytes] : c.parts)
        {
            expectHolds (decoder, at, *bytes);
            total += bytes->size();
        }
        // expectHolds finds missing and wrong bytes; the count rules out extra ones. The parts do
        // not overlap, so their sizes simply add up: 3000 + 768 = 3768 for two.hex.
        EXPECT_EQ (decoder.byteCount(), total);
        EXPECT_EQ (runsOf (decoder), hextools::intelhexSegments (hex));
    }
}

// The decoder's rules, case by case, with the exact texts it records.
TEST (IntelHexDecoder, RecordsAndTheirMessages)
{
    struct Case
    {
        const char* label;
        const char* text;
        // Full texts in the order they are recorded. The leading number counts the errors or the
        // warnings so far, so it can differ from the line number.
        std::vector<std::string> errors, warnings;
        // What must still be stored afterwards; an error does not mean that the result is empty.
        std::map<std::uint32_t, std::uint8_t> content;
    };
    // Checksums are the two's complement of the byte sum: in :0100000000FF the sum is 0x01, hence
    // FF. In the segment case 0x1000 times 16 gives the base 0x10000; offset 0xFFFF lands on
    // 0x1FFFF and the next offset wraps to 0, so the second byte goes to 0x10000, not 0x20000.
    // With a count past the line, the checksum EC is also stored as data at address 1 before the
    // missing third byte is reported. In the bad-digit case G1 counts as 0x01, which is why the
    // checksum FE still fits.
    const Case cases[] {
        { "no record mark on line 1", "abc\n:0100000000FF\n",
          { "1 Error: Intel HEX File decode aborted; ':' missing in first line." },
          { "1 Warning: Line without record mark ':' found @ line 1" }, {} },
        { "checksum", ":0100000000FE\n", { "1 Error: Checksum error @ line 1; calculated 0xFF expected 0xFE" }, {}, {} },
        { "no record mark later", ":0100000000FF\n0100010011ED\n", {}, { "1 Warning: Line without record mark ':' found @ line 2" },
          { { 0, 0x00 }, { 1, 0x11 } } },
        { "records after the end", ":00000001FF\n:0100000000FF\n:00000001FF\n", { "1 Error: Additional End Of File record @ line 3 found." },
          {}, { { 0, 0x00 } } },
        { "the same byte again, then another", ":0100000000FF\n:0100000000FF\n:0100000001FE\n",
          { "1 Error: Couldn't add 0x01 @ 0x00000000; already contains 0x00" },
          { "1 Warning: Location 0x00000000 already contains data 0x00" }, { { 0, 0x00 } } },
        { "extended linear address", ":020000040800F2\n:0100100042AD\n", {}, {}, { { 0x08000010, 0x42 } } },
        { "segment offsets wrap at 64 KiB", ":020000021000EC\n:02FFFF00AABB9B\n", {}, {}, { { 0x1FFFF, 0xAA }, { 0x10000, 0xBB } } },
        { "lower-case digits", ":0100000000ff\n", {}, {}, { { 0, 0x00 } } },
        { "a bad digit resets the value", ":01000000G1FE\n",
          { "1 Error: Can't convert byte 0xG1 @ 0x00000000 to hex.", "2 Error: Can't convert byte 0xG1 @ 0x00000000 to hex." }, {},
          { { 0, 0x01 } } },
        { "odd character left over", ":0100000000FF0\n", { "1 Error: Odd number of characters in line 1" }, {}, { { 0, 0x00 } } },
        { "unknown record", ":00000006FA\n", { "1 Error: Unknown Intel HEX record @ line 1" }, {}, {} },
        { "segment address of one byte", ":0100000210ED\n", { "1 Error: Extended Segment Address @ line 1 not 2 bytes as required." }, {}, {} },
        { "linear address of one byte", ":0100000408F3\n", { "1 Error: Extended Linear Address @ line 1 not 2 bytes as required." }, {}, {} },
        { "start segment twice, then start linear", ":0400000300001234B3\n:04000003000056782B\n:0400000508000000EF\n",
          { "1 Error: Start Segment Address record appears again @ line 2; repeated record ignored.",
            "2 Error: Start Linear Address record found @ line 3 but Start Segment Address already exists." }, {}, {} },
        { "start linear of three bytes", ":03000005080000F0\n", { "1 Error: Start Linear Address @ line 1 not 4 bytes as required." }, {}, {} },
        { "count past the line", ":0300000011EC\n", { "1 Error:  @ 0x00000002 isn't an 8-bit value." }, {}, { { 0, 0x11 }, { 1, 0xEC } } },
        { "count past a CRLF line", ":0300000011EC\r\n",
          { "1 Error: Odd number of characters in line 1", "2 Error: \r @ 0x00000002 isn't an 8-bit value." }, {},
          { { 0, 0x11 }, { 1, 0xEC } } },
        { "too short for a header", ":00\n", { "1 Error:  @ 0x00000000 isn't an 8-bit value." }, {}, {} },
        { "an empty line ends the records", ":0100000000FF\n\n:0100010011ED\n", {}, {}, { { 0, 0x00 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        IntelHexDecoder decoder;
        decoder.decode (std::string_view (c.text));
        EXPECT_EQ (linesOf (decoder.getErrors()), c.errors);
        EXPECT_EQ (linesOf (decoder.getWarnings()), c.warnings);
        // Count and list agree because no case reaches maxStoredMessages; beyond that the count
        // runs ahead of the list.
        EXPECT_EQ (decoder.getErrorCount(), static_cast<int> (c.errors.size()));
        EXPECT_EQ (contentOf (decoder), c.content);
    }
}

TEST (IntelHexDecoder, KeepsTheFirstStartAddresses)
{
    IntelHexDecoder decoder;
    // The data bytes are CS and then IP, high byte first, so 0000 1234 gives CS 0 and IP 0x1234.
    // The 0x5678 of the second record must not replace it.
    decoder.decode (std::string_view (":0400000300001234B3\n:04000003000056782B\n"));
    EXPECT_TRUE (decoder.hasStartSegment());
    EXPECT_EQ (decoder.getStartSegmentCS(), 0x0000);
    EXPECT_EQ (decoder.getStartSegmentIP(), 0x1234);

    IntelHexDecoder linear;
    linear.decode (std::string_view (":04000005080001AD41\n:0400000508000000EF\n"));
    EXPECT_TRUE (linear.hasStartLinear());
    EXPECT_EQ (linear.getStartLinearEIP(), 0x080001ADu);
    // The repeated record is reported once and otherwise ignored.
    EXPECT_EQ (linear.getErrorCount(), 1);
}

// Separate records give separate runs; adjoining ones, and records that meet across pages, one run.
TEST (IntelHexDecoder, AddressRuns)
{
    IntelHexDecoder decoder;
    // Addresses 0 and 1 come from separate records but touch, so they form the run 0 to 2; 0x10
    // stands alone.
    decoder.decode (std::string_view (":0100000000FF\n:0100010011ED\n:0100100042AD\n"));
    EXPECT_EQ (decoder.addressRuns(), (std::vector<HexRun> { { 0, 2 }, { 0x10, 0x11 } }));

    IntelHexDecoder top;
    // Upper half 0xFFFF and offset 0xFFFE put the two bytes at the last two 32-bit addresses, so
    // the exclusive end no longer fits into 32 bits.
    top.decode (std::string_view (":02000004FFFFFC\n:02FFFE00AABB9C\n"));
    EXPECT_EQ (top.addressRuns(), (std::vector<HexRun> { { 0xFFFFFFFEu, std::uint64_t { 1 } << 32 } }));
}

// A CRLF copy of an image: the same bytes, one odd-character error per record line, and blocks built.
TEST (IntelHexDecoder, CarriageReturnsAreOrdinaryCharacters)
{
    hextools::ScratchFolder folder;
    const auto fw = folder.write ("fw.bin", hextools::randomBytes (2000, 4));
    hextools::srecCat ({ fw.getFullPathName(), "-binary", "-offset", "0x08000000", "-o", folder.file ("fw.hex").getFullPathName(), "-intel" });
    const auto lf = textOf (folder.file ("fw.hex"));
    const auto crlf = juce::String (lf).replace ("\n", "\r\n").toStdString();
    // The trailing newline is trimmed first, so that it cannot count as one more, empty line. The
    // count includes the address and end records, which carry a carriage return too.
    const auto lines = juce::StringArray::fromLines (juce::String (lf).trimEnd()).size();

    IntelHexDecoder plain, withReturns;
    plain.decode (lf);
    withReturns.decode (crlf);

    EXPECT_EQ (contentOf (withReturns), contentOf (plain));
    EXPECT_EQ (withReturns.getErrorCount(), lines);
    // Together with the total above, this shows that there is no other kind of error.
    EXPECT_EQ (withReturns.countOf (IntelHexDecoder::Message::oddNumberOfCharacters), lines);
    // With exactly one error per line, the last message has the same number as its line.
    EXPECT_EQ (withReturns.getErrors()[lines - 1], juce::String (lines) + " Error: Odd number of characters in line " + juce::String (lines));

    const auto blocks = buildImageBlocks (withReturns);
    ASSERT_TRUE (blocks.has_value());
    EXPECT_EQ (blocks->size(), 1u);
}

// Outside text is bounded: the store stops at its capacity and says so, messages stop being kept
// but are still counted, and a stream is read only up to the text limit.
TEST (IntelHexDecoder, StaysWithinItsBounds)
{
    // One byte in each of maxPages + 1 pages: 256 pages per 64 KiB segment.
    std::string text;
    // Makes a record from count, address, type and data by appending the checksum. For 1, 0, 0, 0,
    // 0x5A the sum is 0x5B and the checksum 0xA5, giving :010000005AA5. If the low byte of the sum
    // is 0, the cast turns 0x100 into 0.
    const auto record = [] (std::vector<std::uint8_t> bytes)
    {
        unsigned sum = 0;
        for (const auto b : bytes)
            sum += b;
        bytes.push_back (static_cast<std::uint8_t> (0x100u - (sum & 0xFFu)));
        return ":" + juce::String::toHexString (bytes.data(), static_cast<int> (bytes.size()), 0).toUpperCase().toStdString() + "\n";
    };
    // The bound is inclusive, which gives the one page too many.
    for (std::uint32_t page = 0; page <= IntelHexDecoder::maxPages; ++page)
    {
        if (page % 256 == 0)
            text += record ({ 2, 0, 0, 4, static_cast<std::uint8_t> (page >> 16), static_cast<std::uint8_t> (page >> 8) });
        // A page number is the address divided by 256. Page 0x123 has upper half 0x0001 from the
        // last address record and offset 0x2300 here, so its byte lies at 0x00012300.
        text += record ({ 1, static_cast<std::uint8_t> (page), 0, 0, 0x5A });
    }

    IntelHexDecoder decoder;
    decoder.decode (text);
    EXPECT_TRUE (decoder.exceededCapacity());
    // Each page holds one byte, so the byte count equals the number of pages kept.
    EXPECT_EQ (decoder.byteCount(), IntelHexDecoder::maxPages);
    EXPECT_FALSE (buildImageBlocks (decoder).has_value());

    std::string bad;
    // The checksum of this record is right (0x06 + 0xFA = 0x100), so each line adds just the one
    // error for its unknown type.
    for (std::size_t i = 0; i < IntelHexDecoder::maxStoredMessages + 5; ++i)
        bad += ":00000006FA\n";
    IntelHexDecoder noisy;
    noisy.decode (bad);
    EXPECT_EQ (noisy.getErrorCount(), static_cast<int> (IntelHexDecoder::maxStoredMessages + 5));
    EXPECT_EQ (static_cast<std::size_t> (noisy.getErrors().size()), IntelHexDecoder::maxStoredMessages);

    std::string longText (IntelHexDecoder::maxTextBytes + 10, '0');
    longText.insert (0, ":");
    // With false the stream reads longText in place, so the string must stay alive and unchanged
    // until decoding is done.
    juce::MemoryInputStream stream (longText.data(), longText.size(), false);
    IntelHexDecoder truncated;
    truncated.decode (stream);
    EXPECT_TRUE (truncated.exceededCapacity());
}
