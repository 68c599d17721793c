/*
 * Spreads the lower frequencies over more of the turn: from 200 to 2000 Hz, half a turn gives 200
 * + 1800 x 0.25 = 650 Hz.
 */
#include "FrequencyRotary.h"

#include <cmath>

float FrequencyRotary::valueToProportion (float v) const
{
    return std::sqrt ((v - minimum) / (maximum - minimum));
}

float FrequencyRotary::proportionToValue (float proportion) const
{
    return minimum + (maximum - minimum) * proportion * proportion;
}

juce::String FrequencyRotary::getValueText() const
{
    const auto* format = maximum - minimum < 10.0f ? "%.2f" : "%.1f";
    return juce::String::formatted (format, (double) value.get()) + unit;
}
