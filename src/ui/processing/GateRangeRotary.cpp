/*
 * Converts between the gate's range value and the knob's position by one of two laws, each
 * function undoing the other but for the rounding to whole numbers.
 */
#include "GateRangeRotary.h"

#include <cmath>

GateRangeRotary::GateRangeRotary (const juce::String& name, float minimumToUse, float maximumToUse,
                                  const juce::String& unitToUse, int labelLayoutToUse, bool invertedToUse)
    : ParameterRotary (name, minimumToUse, maximumToUse, unitToUse, labelLayoutToUse),
      inverted (invertedToUse)
{
}

float GateRangeRotary::valueToProportion (float v) const
{
    const auto n = (v - minimum) / (maximum - minimum);
    // Over 0 to 100, a value of 25 stands at 0.25 x 0.25 = 0.0625, or inverted at 1 - 0.5 = 0.5.
    return inverted ? 1.0f - std::sqrt (n) : n * n;
}

float GateRangeRotary::proportionToValue (float proportion) const
{
    const auto a = inverted ? (1.0f - proportion) * (1.0f - proportion) : std::sqrt (proportion);
    const auto b = minimum + (maximum - minimum) * a;

    // Halves round away from zero.
    return std::trunc (b < 0.0f ? b - 0.5f : b + 0.5f);
}

juce::String GateRangeRotary::getValueText() const
{
    const auto v = value.get();

    // Zero has its own branch, as the fixed minus sign would make it read -0.0.
    if (inverted)
        return (v != 0.0f ? juce::String::formatted ("-%3.1f", (double) v) : juce::String::formatted ("%3.1f", 0.0)) + unit;

    return (v != 100.0f ? juce::String::formatted ("-%3.1f", (double) (100.0f - v)) : juce::String::formatted ("%3.1f", 0.0)) + unit;
}
