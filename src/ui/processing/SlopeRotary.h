#pragma once

#include "ParameterRotary.h"

/** A linear knob of whole numbers (filter slopes): turning it gives only whole values. Text "%d" +
    unit of the value truncated. */
class SlopeRotary : public ParameterRotary
{
public:
    using ParameterRotary::ParameterRotary;

    float valueToProportion (float v) const override;
    float proportionToValue (float proportion) const override;
    juce::String getValueText() const override;
};
