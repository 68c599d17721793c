/*
 * Builds seven 256-entry tables at compile time and finds indices in them. fill expands a few
 * known rows into a full table, keepsOrder checks the result in static assertions, and constant
 * table objects pair each word array with its search order. The static accessors hand out
 * references to those objects, which live as long as the program and never change, so readers need
 * no locking. indexOf leads back from a word to an index and depends on the order that the
 * assertions prove.
 */
#include "OstrelFxCodecTable.h"

#include <algorithm>
#include <initializer_list>

namespace
{
struct KnownRow
{
    int index;
    std::uint32_t word;
};

using Words = OstrelFxCodecTable::Words;

/** The table from its known rows (ascending indices, first 0 and last 255), every row between two
    known ones interpolated and truncated toward zero. */
constexpr Words fill (std::initializer_list<KnownRow> rows)
{
    Words words {};
    bool first = true;
    KnownRow previous {};

    for (const auto& row : rows)
    {
        // The interpolation below needs 64 bits: a difference of up to 31 bits times a row
        // distance of up to 125 would not fit in 32.
        const auto w = static_cast<std::int64_t> (static_cast<std::int32_t> (row.word));

        if (! first)
        {
            const auto i = previous.index, j = row.index;
            const auto wi = static_cast<std::int64_t> (static_cast<std::int32_t> (previous.word));

            // Adjacent known rows leave nothing to fill. In the threshold table entry 4 lies
            // between rows 3 and 127: 3342336 + 244580352 * 1 / 124 = 5314758. In a falling table
            // the difference is negative, so truncation leaves an entry on or slightly above the
            // exact line.
            for (int k = i + 1; k < j; ++k)
                words[static_cast<std::size_t> (k)] = static_cast<std::int32_t> (wi + (w - wi) * (k - i) / (j - i));
        }

        words[static_cast<std::size_t> (row.index)] = static_cast<std::int32_t> (w);
        previous = row;
        first = false;
    }

    return words;
}

constexpr Words thresholdWords = fill ({ { 0, 0 }, { 1, 0x00190000 }, { 2, 0x00260000 }, { 3, 0x00330000 },
                                         { 127, 0x0EC70000 }, { 128, 0x0F020000 },
                                         { 254, 0x7CA60000 }, { 255, 0x7FFD0000 } });

constexpr Words attackWords = fill ({ { 0, 0x0D724000 }, { 1, 0x061C6E14 }, { 2, 0x06104000 }, { 3, 0x05F41C28 },
                                      { 127, 0x00328A3D }, { 128, 0x003111EB },
                                      { 254, 0x000130A3 }, { 255, 0x00011EB8 } });

constexpr Words releaseWords = fill ({ { 0, 0x001E0000 }, { 1, 0x001D0000 }, { 2, 0x001C3954 }, { 3, 0x001BB282 },
                                       { 127, 0x0002BA1C }, { 128, 0x0002AD5E },
                                       { 254, 0x00005014 }, { 255, 0x00004EE3 } });

constexpr Words gainWords = fill ({ { 0, 0 }, { 1, 0x0038377E }, { 2, 0x015F5AD9 }, { 3, 0x01A5A038 },
                                    { 127, 0x2C84F8F8 }, { 128, 0x2CF0F16F },
                                    { 254, 0x742B302F }, { 255, 0x74E2B063 } });

// Entries 0 and 1 hold the same word, so a drive word alone cannot tell these two indices apart.
constexpr Words driveWords = fill ({ { 0, 0 }, { 1, 0 }, { 2, 0x00100000 }, { 3, 0x003C4100 },
                                     { 127, 0x0F5B5F00 }, { 128, 0x0F883100 },
                                     { 254, 0x7B9D1000 }, { 255, 0x7FFFFFFF } });

constexpr Words tuneAWords = fill ({ { 0, 0x0B000000 }, { 1, 0x0B1B6DB6 }, { 2, 0x0B36DB6D }, { 3, 0x0B524924 },
                                     { 127, 0x237FFFFF }, { 128, 0x23D24924 },
                                     { 254, 0x5D08D3DC }, { 255, 0x54000000 } });

constexpr Words tuneBWords = fill ({ { 0, 0x24000000 }, { 56, 0x24000000 },
                                     { 127, 0x2A000000 }, { 128, 0x2A249249 },
                                     { 254, 0x7ED3DCAF }, { 255, 0x7FFFFFFF } });

/** Whether the first 255 entries keep the order, so the binary search of indexOf is the count of
    leading entries the Order names. */
constexpr bool keepsOrder (const Words& words, OstrelFxCodecTable::Order order)
{
    // Stops at entry 254 because indexOf does not search entry 255; equal neighbours pass.
    for (std::size_t k = 1; k < OstrelFxCodecTable::size - 1; ++k)
        if (order == OstrelFxCodecTable::Order::rising ? words[k] < words[k - 1] : words[k] > words[k - 1])
            return false;
    return true;
}

using Order = OstrelFxCodecTable::Order;
// An edited row that breaks the order stops the build here instead of misleading the binary
// search.
static_assert (keepsOrder (thresholdWords, Order::rising));
static_assert (keepsOrder (attackWords, Order::falling));
static_assert (keepsOrder (releaseWords, Order::falling));
static_assert (keepsOrder (gainWords, Order::rising));
static_assert (keepsOrder (driveWords, Order::rising));
static_assert (keepsOrder (tuneAWords, Order::rising));
static_assert (keepsOrder (tuneBWords, Order::rising));

constexpr OstrelFxCodecTable thresholdTable { "threshold", Order::rising, thresholdWords };
constexpr OstrelFxCodecTable attackTable { "attack", Order::falling, attackWords };
constexpr OstrelFxCodecTable releaseTable { "release", Order::falling, releaseWords };
constexpr OstrelFxCodecTable gainTable { "gain", Order::rising, gainWords };
constexpr OstrelFxCodecTable driveTable { "drive", Order::rising, driveWords };
constexpr OstrelFxCodecTable tuneATable { "tuneA", Order::rising, tuneAWords };
constexpr OstrelFxCodecTable tuneBTable { "tuneB", Order::rising, tuneBWords };
} // namespace

// Both branches find the first entry that does not come before the word, so a word between two
// entries takes the higher index: 0x00200000 in the threshold table lies between entries 1 and 2
// and gives 2. Of equal entries the lowest index wins. If none of the 255 searched entries
// qualifies, the distance is 255, the last index.
int OstrelFxCodecTable::indexOf (std::int32_t word) const noexcept
{
    const auto first = words.begin();
    const auto last = first + (size - 1);

    const auto found = order == Order::rising
                           ? std::lower_bound (first, last, word)
                           : std::lower_bound (first, last, word, [] (std::int32_t entry, std::int32_t w) { return entry > w; });
    return static_cast<int> (found - first);
}

const OstrelFxCodecTable& OstrelFxCodecTable::threshold() { return thresholdTable; }
const OstrelFxCodecTable& OstrelFxCodecTable::attack() { return attackTable; }
const OstrelFxCodecTable& OstrelFxCodecTable::release() { return releaseTable; }
const OstrelFxCodecTable& OstrelFxCodecTable::gain() { return gainTable; }
const OstrelFxCodecTable& OstrelFxCodecTable::drive() { return driveTable; }
const OstrelFxCodecTable& OstrelFxCodecTable::tuneA() { return tuneATable; }
const OstrelFxCodecTable& OstrelFxCodecTable::tuneB() { return tuneBTable; }

const std::array<const OstrelFxCodecTable*, 7>& OstrelFxCodecTable::all()
{
    static const std::array<const OstrelFxCodecTable*, 7> tables { &thresholdTable, &attackTable, &releaseTable,
                                                                    &gainTable, &driveTable, &tuneATable, &tuneBTable };
    return tables;
}
