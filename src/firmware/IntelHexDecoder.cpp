/*
 * Decodes Intel HEX text into sparse 256-byte pages, each with a bit per byte that tells whether
 * the image holds it. Text is split into lines, each line is checked as a record, and its type
 * either stores data or changes the state for later lines. The base address stays in force until
 * another record replaces it, so lines must be decoded in file order. Problems are counted through
 * report() instead of thrown, and callers look at the counts before they use the data. The queries
 * walk the pages in ascending order.
 */
#include "IntelHexDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
using Message = IntelHexDecoder::Message;

constexpr std::uint32_t pageBytes = 256;

constexpr std::array<std::int8_t, 256> makeDigitTable() noexcept
{
    std::array<std::int8_t, 256> table {};
    // -1 marks a character that is not a hex digit. It has to be filled in, as the zero that the
    // array starts with is the value of '0'.
    for (auto& entry : table)
        entry = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t> (c)] = static_cast<std::int8_t> (c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t> (c)] = static_cast<std::int8_t> (c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[static_cast<std::size_t> (c)] = static_cast<std::int8_t> (c - 'a' + 10);
    return table;
}

constexpr auto digitValues = makeDigitTable();

int digitValue (char c) noexcept
{
    // Where char is signed, bytes from 0x80 up are negative; the cast keeps them inside the
    // table's 256 entries.
    return digitValues[static_cast<unsigned char> (c)];
}

juce::String hex (std::uint32_t value, int digits)
{
    // The wider type keeps values from 0x80000000 up positive. Shorter numbers are padded: hex
    // (0x1F0, 8) gives "000001F0".
    return juce::String::toHexString (static_cast<juce::int64> (value)).toUpperCase().paddedLeft ('0', digits);
}

// Characters of a record as they stand, for a message: bytes outside ASCII (and NUL) cannot be shown
// one by one and become the replacement character.
juce::String asWritten (std::string_view characters)
{
    juce::String text;
    for (const auto c : characters)
    {
        const auto byte = static_cast<unsigned char> (c);
        text += (byte == 0 || byte >= 0x80) ? static_cast<juce::juce_wchar> (0xFFFD) : static_cast<juce::juce_wchar> (byte);
    }
    return text;
}

bool isWarning (Message message) noexcept
{
    // These two kinds leave the error count alone, and buildImageBlocks decides by that count
    // whether an image is refused.
    return message == Message::lineWithoutRecordMark || message == Message::duplicateData;
}

std::uint32_t word (const std::vector<std::uint8_t>& bytes, std::size_t first) noexcept
{
    // The first byte is the highest: 00 01 02 03 gives 0x00010203. The casts come before the
    // shifts because a byte would otherwise be shifted as a signed int. The caller makes sure that
    // four bytes are there.
    return static_cast<std::uint32_t> (bytes[first]) << 24 | static_cast<std::uint32_t> (bytes[first + 1]) << 16
           | static_cast<std::uint32_t> (bytes[first + 2]) << 8 | static_cast<std::uint32_t> (bytes[first + 3]);
}

bool isHeld (const std::array<std::uint64_t, 4>& held, std::uint32_t index) noexcept
{
    // The 256 flags lie in four 64-bit words: index 200 is bit 8 of word 3. The index must be
    // below 256.
    return ((held[index >> 6] >> (index & 63u)) & 1u) != 0;
}
} // namespace

void IntelHexDecoder::decode (juce::InputStream& stream)
{
    std::string text;
    std::array<char, 65536> chunk {};
    for (;;)
    {
        // One byte more than the limit may be read, which tells a text of exactly maxTextBytes
        // from a longer one. At this point text is within the limit, so room is at least 1.
        const auto room = maxTextBytes + 1 - text.size();
        const auto got = stream.read (chunk.data(), static_cast<int> (std::min (chunk.size(), room)));
        // The end of the stream and a failed read both end the loop, and what was read until then
        // is decoded.
        if (got <= 0)
            break;
        text.append (chunk.data(), static_cast<std::size_t> (got));
        if (text.size() > maxTextBytes)
        {
            // The part within the limit is still decoded, but the flag stays set and makes
            // buildImageBlocks refuse the image.
            overCapacity = true;
            text.resize (maxTextBytes);
            break;
        }
    }
    decode (std::string_view (text));
}

void IntelHexDecoder::decode (std::string_view text)
{
    int lineNumber = 1;
    while (! text.empty())
    {
        // Only the line feed separates lines. The carriage return of a CRLF file stays at the end
        // of the line and becomes its odd character.
        const auto lineFeed = text.find ('\n');
        const auto line = text.substr (0, lineFeed);
        if (! decodeLine (line, lineNumber++))
            return;
        // The last line may lack a line feed. A text that does end with one leaves nothing over,
        // so no empty line is decoded after it.
        if (lineFeed == std::string_view::npos)
            return;
        text.remove_prefix (lineFeed + 1);
    }
}

bool IntelHexDecoder::decodeLine (std::string_view line, int lineNumber)
{
    // An empty line ends the decoding, and the lines after it are not read.
    if (line.empty())
        return false;

    std::string_view digits = line;
    if (line.front() == ':')
    {
        digits.remove_prefix (1);
    }
    else
    {
        // Past the first line a missing mark is only a warning, and the line is decoded as a
        // record from its first character.
        report (Message::lineWithoutRecordMark, "Line without record mark ':' found @ line " + juce::String (lineNumber));
        if (lineNumber == 1)
        {
            report (Message::decodeAborted, "Intel HEX File decode aborted; ':' missing in first line.");
            return false;
        }
    }

    interpretRecord (digits, lineNumber);
    return true;
}

void IntelHexDecoder::interpretRecord (std::string_view digits, int lineNumber)
{
    const auto pairs = digits.size() / 2;
    recordBytes.resize (pairs);
    unsigned sum = 0;
    for (std::size_t i = 0; i < pairs; ++i)
    {
        // The checksum byte is converted and summed like the others; a character left over without
        // a partner is not part of the sum.
        recordBytes[i] = hexPairToByte (digits.substr (2 * i, 2));
        sum += recordBytes[i];
    }

    if (digits.size() % 2 != 0)
        report (Message::oddNumberOfCharacters, "Odd number of characters in line " + juce::String (lineNumber));

    // The bytes of a whole record add up to 0 modulo 256. In ":0100000041BE" the first five give
    // 0x42, and 0xBE brings the sum to 0x100. A record that fails is dropped entirely, so it
    // changes neither data nor addresses.
    if ((sum & 0xFFu) != 0)
    {
        // back() is valid here, as a sum other than zero needs at least one byte. When the other
        // bytes add up to 0, the 0x100 below is cut to 0x00 by the cast.
        const auto expected = recordBytes.back();
        const auto calculated = static_cast<std::uint8_t> (0x100u - ((sum - expected) & 0xFFu));
        report (Message::checksumError, "Checksum error @ line " + juce::String (lineNumber) + "; calculated 0x"
                                            + hex (calculated, 2) + " expected 0x" + hex (expected, 2));
        return;
    }

    // Count, address high, address low, type and the checksum at the least.
    if (! requireBytes (4, digits))
        return;

    const int count = recordBytes[0];
    const auto offset = static_cast<std::uint32_t> (recordBytes[1] << 8 | recordBytes[2]);
    const auto line = [lineNumber] { return juce::String (lineNumber); }; // only for a message

    switch (recordBytes[3])
    {
        case 0x00:
            // Skips the eight characters of count, address and type. The data is passed as text so
            // that messages can quote it as written.
            insertData (count, offset, digits.substr (8));
            break;

        case 0x01:
            // The record does not stop the decoding: lines that follow are still read, and a
            // second such record counts as an error.
            if (endOfFileFound)
                report (Message::additionalEndOfFile, "Additional End Of File record @ line " + line() + " found.");
            else
                endOfFileFound = true;
            break;

        case 0x02:
            if (count != 2)
                report (Message::extendedSegmentAddressLength, "Extended Segment Address @ line " + line() + " not 2 bytes as required.");
            else if (requireBytes (5, digits))
            {
                // A segment counts in units of 16 bytes: 0x1200 gives the base 0x12000.
                baseAddress = currentAddress = static_cast<std::uint32_t> (recordBytes[4] << 8 | recordBytes[5]) << 4;
                baseIsSegment = true;
            }
            break;

        case 0x03:
            // The first valid start address is kept. The tests below stand apart from this one, so
            // a single record can cause several messages.
            if (count == 4 && ! startSegmentFound)
            {
                if (requireBytes (7, digits))
                {
                    startSegmentCS = static_cast<std::uint16_t> (recordBytes[4] << 8 | recordBytes[5]);
                    startSegmentIP = static_cast<std::uint16_t> (recordBytes[6] << 8 | recordBytes[7]);
                    startSegmentFound = true;
                }
            }
            else if (startSegmentFound)
            {
                report (Message::startSegmentRepeated, "Start Segment Address record appears again @ line " + line() + "; repeated record ignored.");
            }
            if (startLinearFound)
                report (Message::startSegmentAfterLinear, "Start Segment Address record found @ line " + line() + " but Start Linear Address already exists.");
            if (count != 4)
                report (Message::startSegmentLength, "Start Segment Address @ line " + line() + " not 4 bytes as required.");
            break;

        case 0x04:
            if (count != 2)
                report (Message::extendedLinearAddressLength, "Extended Linear Address @ line " + line() + " not 2 bytes as required.");
            else if (requireBytes (5, digits))
            {
                // The two bytes are the upper half of the address: 08 00 gives the base
                // 0x08000000.
                baseAddress = currentAddress = static_cast<std::uint32_t> (recordBytes[4]) << 24 | static_cast<std::uint32_t> (recordBytes[5]) << 16;
                baseIsSegment = false;
            }
            break;

        case 0x05:
            if (count == 4 && ! startLinearFound)
            {
                if (requireBytes (7, digits))
                {
                    // requireBytes (7) above covers the four bytes that word() reads from index 4.
                    startLinearEIP = word (recordBytes, 4);
                    startLinearFound = true;
                }
            }
            else if (startLinearFound)
            {
                report (Message::startLinearRepeated, "Start Linear Address record appears again @ line " + line() + "; repeated record ignored.");
            }
            if (startSegmentFound)
                report (Message::startLinearAfterSegment, "Start Linear Address record found @ line " + line() + " but Start Segment Address already exists.");
            if (count != 4)
                report (Message::startLinearLength, "Start Linear Address @ line " + line() + " not 4 bytes as required.");
            break;

        default:
            report (Message::unknownRecord, "Unknown Intel HEX record @ line " + line());
            break;
    }
}

// A record names bytes by their place in it; one that the line does not hold is the first pair cut
// short (the single character left over) or missing (nothing there).
bool IntelHexDecoder::requireBytes (std::size_t lastIndex, std::string_view digits)
{
    if (lastIndex < recordBytes.size())
        return true;
    // Called only for the message it reports. At most one character is left after the pairs, so it
    // never finds a complete pair here.
    hexPairToByte (digits.substr (std::min (digits.size(), 2 * recordBytes.size())));
    return false;
}

void IntelHexDecoder::insertData (int count, std::uint32_t offset, std::string_view digits)
{
    for (int i = 0; i < count; ++i)
    {
        const auto step = offset + static_cast<std::uint32_t> (i);
        // With a segment base the offset wraps within 64 KiB: base 0x12000, offset 0xFFFF and i =
        // 1 lead back to 0x12000. With a linear base it carries on: 0x08000000 becomes 0x08010000.
        const auto address = baseIsSegment ? baseAddress + (step & 0xFFFFu) : baseAddress + step;
        // Set before the pair is converted, because hexPairToByte names this address in its
        // messages.
        currentAddress = address;

        // The clamp keeps substr from throwing when the count promises more than the line holds. A
        // short pair is then reported and ends the record, while the bytes stored before it stay.
        const auto pairStart = std::min (digits.size(), 2 * static_cast<std::size_t> (i));
        const auto pair = digits.substr (pairStart, 2);
        if (pair.size() != 2)
        {
            hexPairToByte (pair);
            return;
        }
        const auto value = hexPairToByte (pair);

        // Null means that the page limit is reached. The byte is dropped, and pageFor has set the
        // capacity flag.
        if (auto* page = pageFor (address))
        {
            const auto index = address & 0xFFu;
            // The first value written to an address stays. Writing the same value again is a
            // warning, a different one an error.
            if (! isHeld (page->held, index))
            {
                page->bytes[index] = value;
                page->held[index >> 6] |= std::uint64_t { 1 } << (index & 63u);
                ++bytesHeld;
            }
            else if (page->bytes[index] == value)
            {
                report (Message::duplicateData, "Location 0x" + hex (address, 8) + " already contains data 0x" + asWritten (pair));
            }
            else
            {
                report (Message::conflictingData, "Couldn't add 0x" + asWritten (pair) + " @ 0x" + hex (address, 8)
                                                      + "; already contains 0x" + hex (page->bytes[index], 2));
            }
        }

        currentAddress = address + 1;
    }
}

std::uint8_t IntelHexDecoder::hexPairToByte (std::string_view pair)
{
    if (pair.size() != 2)
    {
        report (Message::notAnEightBitValue, asWritten (pair) + " @ 0x" + hex (currentAddress, 8) + " isn't an 8-bit value.");
        return 0;
    }

    unsigned value = 0;
    for (const auto c : pair)
    {
        const auto digit = digitValue (c);
        if (digit < 0)
        {
            // Starts the value again at 0 and goes on with the next character: "G5" gives 5, "5G"
            // gives 0 and "GG" is reported twice.
            report (Message::notHexDigit, "Can't convert byte 0x" + asWritten (pair) + " @ 0x" + hex (currentAddress, 8) + " to hex.");
            value = 0;
            continue;
        }
        value = value * 16 + static_cast<unsigned> (digit);
    }
    return static_cast<std::uint8_t> (value);
}

IntelHexDecoder::Page* IntelHexDecoder::pageFor (std::uint32_t address)
{
    const auto index = address / pageBytes;
    // Neighbouring bytes mostly share a page, so the last one is remembered to spare a lookup per
    // byte. The pointer relies on pages leaving its elements in place while others are added.
    if (lastPage != nullptr && lastPageIndex == index)
        return lastPage;

    auto it = pages.find (index);
    if (it == pages.end())
    {
        // Only a new page is held to the limit; pages that exist already still take data
        // afterwards.
        if (pages.size() >= maxPages)
        {
            overCapacity = true;
            return nullptr;
        }
        it = pages.emplace (index, Page {}).first;
    }
    lastPageIndex = index;
    lastPage = &it->second;
    return lastPage;
}

const IntelHexDecoder::Page* IntelHexDecoder::pageAt (std::uint32_t pageIndex) const
{
    const auto it = pages.find (pageIndex);
    return it == pages.end() ? nullptr : &it->second;
}

std::optional<std::uint8_t> IntelHexDecoder::find (std::uint32_t address) const
{
    const auto* page = pageAt (address / pageBytes);
    // A page can exist without holding this byte, so the flag is asked before the value is given
    // out.
    if (page == nullptr || ! isHeld (page->held, address & 0xFFu))
        return std::nullopt;
    return page->bytes[address & 0xFFu];
}

void IntelHexDecoder::forEachByte (const std::function<void (std::uint32_t, std::uint8_t)>& visit) const
{
    // Pages and the bytes within them are visited in ascending order, so the addresses given to
    // visit rise as well.
    for (const auto& [index, page] : pages)
        for (std::uint32_t i = 0; i < pageBytes; ++i)
            if (isHeld (page.held, i))
                visit (index * pageBytes + i, page.bytes[i]);
}

void IntelHexDecoder::copyRange (std::uint32_t start, std::uint64_t end, std::uint8_t* dest, std::uint8_t fill) const
{
    if (end <= start)
        return;
    // The whole range gets the fill first and held bytes are written over it, so gaps need no
    // handling. dest must have room for end - start bytes.
    std::memset (dest, fill, static_cast<std::size_t> (end - start));

    for (auto it = pages.lower_bound (start / pageBytes); it != pages.end(); ++it)
    {
        // Computed in 64 bits, as end may be 0x100000000, one past the last 32-bit address.
        const std::uint64_t pageStart = std::uint64_t { it->first } * pageBytes;
        if (pageStart >= end)
            break;
        const auto& page = it->second;
        // Clips the page to the range. For [0x1234, 0x1310), page 0x12 gives 0x34 to 0x100 and
        // page 0x13 gives 0 to 0x10, written from dest + 0xCC.
        const auto from = static_cast<std::uint32_t> (std::max<std::uint64_t> (pageStart, start) - pageStart);
        const auto to = static_cast<std::uint32_t> (std::min<std::uint64_t> (pageStart + pageBytes, end) - pageStart);
        auto* out = dest + (pageStart + from - start);
        for (auto i = from; i < to; ++i, ++out)
            if (isHeld (page.held, i))
                *out = page.bytes[i];
    }
}

std::vector<IntelHexDecoder::AddressRun> IntelHexDecoder::addressRuns() const
{
    std::vector<AddressRun> runs;
    bool open = false;
    AddressRun run;

    const auto extend = [&] (std::uint64_t from, std::uint64_t to)
    {
        // Spans arrive in ascending order, so comparing with the open run is enough. Runs that
        // continue over a word or page border are joined here.
        if (open && run.end == from)
        {
            run.end = to;
            return;
        }
        if (open)
            runs.push_back (run);
        run = { static_cast<std::uint32_t> (from), to };
        open = true;
    };

    for (const auto& [index, page] : pages)
    {
        const std::uint64_t pageStart = std::uint64_t { index } * pageBytes;
        for (std::uint32_t w = 0; w < 4; ++w)
        {
            auto bits = page.held[w];
            const auto wordStart = pageStart + w * 64u;
            // A full word is a single span of 64 bytes and skips the bit search.
            if (bits == ~std::uint64_t { 0 })
            {
                extend (wordStart, wordStart + 64);
                continue;
            }
            while (bits != 0)
            {
                // Takes the lowest group of set bits: 0b01110110 gives first 1 and length 2, and
                // after these are cleared first 4 and length 3.
                const auto first = static_cast<unsigned> (std::countr_zero (bits));
                const auto length = static_cast<unsigned> (std::countr_one (bits >> first));
                extend (wordStart + first, wordStart + first + length);
                // A group that reaches bit 63 is the last of the word. Ending there also avoids a
                // shift by 64, which is undefined.
                bits = length + first >= 64 ? 0 : bits & ~(((std::uint64_t { 1 } << length) - 1) << first);
            }
        }
    }

    // A run is stored only when the next one begins, so the last is still open here.
    if (open)
        runs.push_back (run);
    return runs;
}

std::optional<std::uint32_t> IntelHexDecoder::lowestAddress() const
{
    if (pages.empty())
        return std::nullopt;
    // A page is made only when a byte is about to be stored in it, so the first page holds the
    // lowest address and no later page needs a look.
    const auto& [index, page] = *pages.begin();
    for (std::uint32_t i = 0; i < pageBytes; ++i)
        if (isHeld (page.held, i))
            return index * pageBytes + i;
    return std::nullopt;
}

std::optional<std::uint32_t> IntelHexDecoder::highestAddress() const
{
    if (pages.empty())
        return std::nullopt;
    const auto& [index, page] = *pages.rbegin();
    // The decrement is part of the test, so the unsigned index runs from 255 down to 0 and stops
    // without wrapping.
    for (std::uint32_t i = pageBytes; i-- > 0;)
        if (isHeld (page.held, i))
            return index * pageBytes + i;
    return std::nullopt;
}

void IntelHexDecoder::addError (const juce::String& text)
{
    // The count goes on after the stored texts reach their limit, so a decision made by it does
    // not depend on how many are kept.
    ++errorCount;
    if (static_cast<std::size_t> (errors.size()) < maxStoredMessages)
        errors.add (juce::String (errorCount) + " Error: " + text);
}

void IntelHexDecoder::addWarning (const juce::String& text)
{
    ++warningCount;
    if (static_cast<std::size_t> (warnings.size()) < maxStoredMessages)
        warnings.add (juce::String (warningCount) + " Warning: " + text);
}

void IntelHexDecoder::report (Message message, const juce::String& text)
{
    // The count per kind rises together with the error or warning count; buildImageBlocks compares
    // the two.
    ++messageCounts[static_cast<std::size_t> (message)];
    if (isWarning (message))
        addWarning (text);
    else
        addError (text);
}
