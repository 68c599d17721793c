#pragma once

#include "ParameterRotary.h"

/** A knob with a square law for frequencies; two decimals over a range below 10, else one. */
class FrequencyRotary : public ParameterRotary
{
public:
    using ParameterRotary::ParameterRotary;

    float valueToProportion (float v) const override;
    float proportionToValue (float proportion) const override;
    juce::String getValueText() const override;
};
