/*
 * Turns stored 0..1 values into shown units and text, and units back into stored values.
 * scaledValue clamps its input and applies the curve of the kind; valueText formats what
 * scaledValue returns. normalise works on the min..max scale and does not round, so a value that
 * falls between two rounded steps need not survive a round trip.
 */
#include "ParameterCurve.h"

#include <cmath>
#include <cstdio>

namespace DeckSyncEffects
{
namespace
{
float clampUnit (float v) noexcept
{
    if (! (v > 0.0f)) // also NaN
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

bool isLogarithmic (ParameterCurve::Kind kind) noexcept
{
    using Kind = ParameterCurve::Kind;
    return kind == Kind::attack || kind == Kind::release || kind == Kind::deesserFrequency;
}

bool isSquare (ParameterCurve::Kind kind) noexcept
{
    using Kind = ParameterCurve::Kind;
    return kind == Kind::ratio || kind == Kind::frequency;
}

juce::String format (const char* pattern, double value)
{
    // snprintf cuts longer text to 63 characters and still ends it with a zero.
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), pattern, value);
    return juce::String (buffer);
}

juce::String formatInt (const char* pattern, int value)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), pattern, value);
    return juce::String (buffer);
}

// The console's panel shows a point whatever the number format of the computer.
juce::String decimal (const char* pattern, double value)
{
    return format (pattern, value).replaceCharacter (',', '.');
}
} // namespace

ParameterCurve::ParameterCurve (Kind kindToUse, float minToUse, float maxToUse) noexcept
    : kind (kindToUse), min (minToUse), max (maxToUse)
{
    // Only these kinds divide by min, so they need min and max above 0; other kinds may start at
    // 0. A range of 0.1 to 100 gives log10 (1000) = 3.
    if (isLogarithmic (kind))
        span = std::log10 (max / min);
}

float ParameterCurve::clampTreeValue (float treeValue) noexcept
{
    return clampUnit (treeValue);
}

float ParameterCurve::scaledValue (float treeValue) const noexcept
{
    const float e = clampUnit (treeValue);
    const float range = max - min;

    switch (kind)
    {
        case Kind::linear:
            return min + e * range;

        case Kind::pan:
        {
            // Rounding comes before the doubling, so pan moves in steps of 2. With a range of 0 to
            // 100, a stored 0.3 gives 30, then (50 - 30) * -2 = -40.
            const float g = std::round (min + e * range);
            if (g == 50.0f)
                return 0.0f;
            return g > 50.0f ? (g - 50.0f) * 2.0f : (50.0f - g) * -2.0f;
        }

        case Kind::slope:
            return std::round (min + e * range);

        case Kind::ratio:
        case Kind::frequency:
            // Squaring gives the low end more travel: from 1 to 9, a stored 0.5 shows 1 + 0.25 * 8
            // = 3.
            return min + e * e * range;

        case Kind::gain:
        {
            // Snaps the stored value, not the decibels: from -60 to 0, a stored 0.334 becomes 0.33
            // and shows -40.2.
            const float r = clampUnit (std::round (e * 100.0f) / 100.0f);
            return min + r * range;
        }

        case Kind::gateRange:
            // The clamp above keeps 1 - e from going negative under the root. From 0 to 100, a
            // stored 0.75 shows sqrt (0.25) * 100 = 50.
            return std::round (min + std::sqrt (1.0f - e) * range);

        case Kind::attack:
        case Kind::release:
        case Kind::deesserFrequency:
            return min * std::pow (10.0f, e * span);
    }

    return min;
}

float ParameterCurve::normalise (float units) const noexcept
{
    if (std::isnan (units))
        return 0.0f;

    const float range = max - min;

    if (kind == Kind::gateRange)
    {
        // Decreasing: the stored 0 shows max.
        const float t = (units - min) / range;
        // From 0 to 100, 84 gives 1 - 0.84 * 0.84 = 0.2944, which scaledValue turns back into 84.
        return clampUnit (1.0f - t * t);
    }

    // The square root and the logarithm are only taken of a value inside the range.
    if (units < min)
        return 0.0f;
    if (units > max)
        return 1.0f;

    if (isSquare (kind))
        return clampUnit (std::sqrt ((units - min) / range));

    if (isLogarithmic (kind))
        return clampUnit (std::log10 (units / min) / span);

    // If min equals max, the division is 0 / 0 and clampUnit turns the NaN into 0.
    return clampUnit ((units - min) / range);
}

juce::String ParameterCurve::valueText (float treeValue, bool flag) const
{
    const float v = scaledValue (treeValue);

    switch (kind)
    {
        case Kind::linear:
            // The cast drops the fraction, so 45.6 reads "45%".
            if (min == 0.0f && max == 100.0f)
                return formatInt ("%d%%", (int) v);
            return decimal ("%3.2f", v);

        case Kind::pan:
        {
            const int c = (int) std::round (v);
            if (c == 0)
                return "C";
            return c < 0 ? formatInt ("L: %d%%", -c) : formatInt ("R: %d%%", c);
        }

        case Kind::slope:
            return formatInt ("%ddB/Oct", (int) v);

        case Kind::ratio:
            return decimal ("%2.1f : 1", v);

        case Kind::frequency:
            return decimal (max - min < 10.0f ? "%.2fHz" : "%.1fHz", v);

        case Kind::gain:
            return decimal ("%3.1fdB", v);

        case Kind::gateRange:
            if (! flag)
                return format ("%3.1fdB", v);
            // Handled apart because the pattern below would print "-0.0dB".
            if (v == 100.0f)
                return format ("%3.1fdB", 0.0);
            return format ("-%3.1fdB", 100.0 - (double) v);

        case Kind::attack:
            return decimal ("%3.2fms", v);

        case Kind::release:
            return decimal ("%4.1fms", v);

        case Kind::deesserFrequency:
            return decimal ("%.1fHz", v);
    }

    return {};
}
} // namespace DeckSyncEffects
