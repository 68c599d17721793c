#pragma once

#include "ParameterRotary.h"

/** A knob with a square law (finer steps near the minimum), for ratios. Text "%3.1f" + unit. */
class RatioRotary : public ParameterRotary
{
public:
    using ParameterRotary::ParameterRotary;

    float valueToProportion (float v) const override;
    float proportionToValue (float proportion) const override;
    juce::String getValueText() const override;
};
