/*
 * Converts linearly and rounds the result: over 6 to 48, position 0.51 gives 27.42, which becomes
 * 27.
 */
#include "SlopeRotary.h"

#include <cmath>

float SlopeRotary::valueToProportion (float v) const
{
    return (v - minimum) / (maximum - minimum);
}

float SlopeRotary::proportionToValue (float proportion) const
{
    return std::round (minimum + proportion * (maximum - minimum));
}

juce::String SlopeRotary::getValueText() const
{
    return juce::String::formatted ("%d", truncateToInt (value.get())) + unit;
}
