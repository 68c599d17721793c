/*
 * Converts between a value and a knob position on a logarithmic scale, using a span computed once
 * at construction. A span of 0 marks a range without a usable logarithm, and both conversions test
 * for it first.
 */
#include "AttackRotary.h"

#include <cmath>

namespace
{
float spanOf (float minimum, float maximum)
{
    if (minimum == 0.0f)
        return 0.0f;

    const auto span = std::log10 (maximum / minimum);
    // A maximum of 0, or one of opposite sign to the minimum, gives an infinite or NaN logarithm,
    // turned into 0 here.
    return std::isfinite (span) ? span : 0.0f;
}
} // namespace

AttackRotary::AttackRotary (const juce::String& name, float minimumToUse, float maximumToUse, const juce::String& unitToUse, int labelLayoutToUse)
    : ParameterRotary (name, minimumToUse, maximumToUse, unitToUse, labelLayoutToUse),
      logSpan (spanOf (minimumToUse, maximumToUse))
{
}

float AttackRotary::valueToProportion (float v) const
{
    if (logSpan == 0.0f)
        return 0.0f;

    return std::log10 (v / minimum) / logSpan;
}

float AttackRotary::proportionToValue (float proportion) const
{
    if (logSpan == 0.0f)
        return minimum;

    // From 0.1 to 10 the span is 2, so position 0.5 gives 0.1 * 10^1 = 1.
    return minimum * std::pow (10.0f, proportion * logSpan);
}

juce::String AttackRotary::getValueText() const
{
    return juce::String::formatted ("%3.2f", (double) value.get()) + unit;
}
