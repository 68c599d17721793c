#pragma once

#include "ParameterRotary.h"

/** A linear knob for a 0..1 fraction shown as a truncated percentage ("28%"); no unit. */
class HysteresisRotary : public ParameterRotary
{
public:
    using ParameterRotary::ParameterRotary;

    float valueToProportion (float v) const override;
    float proportionToValue (float proportion) const override;
    juce::String getValueText() const override;
};
