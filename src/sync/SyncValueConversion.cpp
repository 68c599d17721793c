/*
 * Reads a var as an int by three routes: text digit by digit, doubles by clamping, and the rest
 * through JUCE's own conversion.
 */
#include "SyncValueConversion.h"

#include <cmath>
#include <cstdint>
#include <limits>

int intFromSyncVar (const juce::var& v) noexcept
{
    if (v.isString())
    {
        // JUCE's digit parser, wrapping as it does, without its signed overflow on "-2147483648".
        const auto text = v.toString();
        auto c = text.getCharPointer().findEndOfWhitespace();
        const auto negative = *c == '-';

        if (negative)
            ++c;

        // Unsigned arithmetic wraps by definition: "-2147483648" gives magnitude 2147483648, and
        // 0u minus that casts to the lowest int.
        uint32_t magnitude = 0;

        for (auto digit = c.getAndAdvance(); digit >= '0' && digit <= '9'; digit = c.getAndAdvance())
            magnitude = magnitude * 10u + (uint32_t) (digit - '0');

        return (int) (negative ? 0u - magnitude : magnitude);
    }

    if (! v.isDouble())
        return (int) v;

    const auto d = (double) v;

    // NaN fails both comparisons below and would reach the final cast, which is undefined for it.
    if (std::isnan (d))
        return 0;

    if (d >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (d <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) d;
}
