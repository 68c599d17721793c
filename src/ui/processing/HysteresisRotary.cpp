/*
 * Places a value linearly between minimum and maximum and back, and prints it as a percentage:
 * 0.289 reads 28%.
 */
#include "HysteresisRotary.h"

float HysteresisRotary::valueToProportion (float v) const
{
    // Needs maximum to differ from minimum.
    return (v - minimum) / (maximum - minimum);
}

float HysteresisRotary::proportionToValue (float proportion) const
{
    return minimum + proportion * (maximum - minimum);
}

juce::String HysteresisRotary::getValueText() const
{
    return juce::String::formatted ("%d%%", truncateToInt (value.get() * 100.0f));
}
