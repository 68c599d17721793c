/*
 * Walks a HID report descriptor once, item by item, and adds up how many bits each report id
 * carries in its input and output reports. Global items set the state (usage page, report size,
 * count and id) that later main items use, so the order of items decides the result. The per-id
 * totals are turned into byte lengths only after the last item, because one report may be built
 * from several fields.
 */
#include "HidReportDescriptor.h"

#include <algorithm>
#include <array>

namespace platform::hid
{
namespace
{
// Report ids are one byte, so per-id bit totals fit a fixed table.
constexpr std::size_t numReportIds = 256;

// A report bigger than this is not a real device; totals stop growing there so nothing overflows.
constexpr std::uint64_t maxReportBits = std::uint64_t { 1 } << 32;
} // namespace

std::optional<HidReportDescriptor> HidReportDescriptor::parse (const std::uint8_t* data, std::size_t size)
{
    HidReportDescriptor result;

    std::array<std::uint64_t, numReportIds> outputBits {};
    std::array<std::uint64_t, numReportIds> inputBits {};

    // Global state; Push/Pop are honoured to a small depth, deeper pushes are refused.
    struct Globals { std::uint32_t usagePage = 0, reportSize = 0, reportCount = 0, reportId = 0; };
    std::array<Globals, 8> stack {};
    std::size_t depth = 0;
    Globals g;
    int collectionDepth = 0;

    std::size_t pos = 0;
    while (pos < size)
    {
        const auto prefix = data[pos++];

        // Tested before the normal decoding, which would read 0xFE as a short item with two data
        // bytes and lose step with the items that follow.
        if (prefix == 0xFE) // long item: size byte, tag byte, data
        {
            if (pos + 2 > size)
                return std::nullopt;
            const std::size_t dataSize = data[pos];
            pos += 2;
            if (dataSize > size - pos)
                return std::nullopt;
            pos += dataSize;
            continue;
        }

        // The low two bits of the prefix are a size code, not a size: code 3 means four bytes.
        static constexpr std::size_t sizes[] { 0, 1, 2, 4 };
        const auto dataSize = sizes[prefix & 0x03];
        if (dataSize > size - pos)
            return std::nullopt;

        // Data bytes are little-endian: 06 00 FF has size code 2, type 1 and tag 0, so it sets the
        // usage page to 0xFF00.
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < dataSize; ++i)
            value |= std::uint32_t { data[pos + i] } << (8 * i);
        pos += dataSize;

        const auto type = (prefix >> 2) & 0x03;
        const auto tag = (prefix >> 4) & 0x0F;

        if (type == 1) // global
        {
            switch (tag)
            {
                case 0x0: g.usagePage = value; break;
                case 0x7: g.reportSize = value; break;
                case 0x8:
                    // Masked to one byte because the id is used unchecked as an index into the
                    // 256-entry totals.
                    g.reportId = value & 0xFF;
                    result.usesReportIds = true;
                    break;
                case 0x9: g.reportCount = value; break;
                case 0xA:
                    if (depth < stack.size())
                        stack[depth++] = g;
                    break;
                case 0xB:
                    if (depth > 0)
                        g = stack[--depth];
                    break;
                default: break;
            }
        }
        else if (type == 0) // main
        {
            // Widened before multiplying, since two 32-bit values can overflow 32 bits. Size 8 and
            // count 64 give 512 bits, which end up as 64 data bytes and an outputReportLength of
            // 65.
            const auto bits = std::uint64_t { g.reportSize } * g.reportCount;
            auto add = [&] (std::array<std::uint64_t, numReportIds>& totals)
            {
                auto& t = totals[g.reportId];
                t = std::min (t + bits, maxReportBits);
            };

            switch (tag)
            {
                case 0x8: add (inputBits); break;
                case 0x9: add (outputBits); break;
                case 0xA:
                    // Only the first collection at depth 0 sets the usage page; nested and later
                    // top-level ones leave it alone.
                    if (collectionDepth == 0 && ! result.usagePage.has_value())
                        result.usagePage = static_cast<std::uint16_t> (g.usagePage & 0xFFFF);
                    ++collectionDepth;
                    break;
                case 0xC:
                    if (collectionDepth > 0)
                        --collectionDepth;
                    break;
                default: break;
            }
        }
        // local items (usages) do not change report lengths
    }

    std::uint64_t longestOutput = 0, longestInput = 0;
    for (std::size_t id = 0; id < numReportIds; ++id)
    {
        // Bits are rounded up to whole bytes, so 9 bits take 2. Totals are capped at 2^32 bits, or
        // 2^29 bytes, so the narrowing to 32 bits below loses nothing.
        longestOutput = std::max (longestOutput, (outputBits[id] + 7) / 8);
        longestInput = std::max (longestInput, (inputBits[id] + 7) / 8);
    }

    if (longestOutput > 0)
        result.outputReportLength = static_cast<std::uint32_t> (std::min<std::uint64_t> (longestOutput + 1, 0xFFFFFFFFu));
    result.inputReportLength = static_cast<std::uint32_t> (std::min<std::uint64_t> (longestInput, 0xFFFFFFFFu));
    return result;
}
} // namespace platform::hid
