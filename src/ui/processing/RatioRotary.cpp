/*
 * Applies a square law and its inverse: over 1 to 21, position 0.5 gives 1 + 20 * 0.25 = 6.
 */
#include "RatioRotary.h"

#include <cmath>

float RatioRotary::valueToProportion (float v) const
{
    return std::sqrt ((v - minimum) / (maximum - minimum));
}

float RatioRotary::proportionToValue (float proportion) const
{
    return minimum + (maximum - minimum) * proportion * proportion;
}

juce::String RatioRotary::getValueText() const
{
    return juce::String::formatted ("%3.1f", (double) value.get()) + unit;
}
