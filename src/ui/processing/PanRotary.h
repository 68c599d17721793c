#pragma once

#include "ParameterRotary.h"

/** The pan knob: linear over 0..1, 0.5 the centre, shown as "C", "L: n%" or "R: n%". It draws a
    knob of at most 53 px centred over its labels, with the arc growing from twelve o'clock towards
    the side the pan points to. */
class PanRotary : public ParameterRotary
{
public:
    using ParameterRotary::ParameterRotary;

    float valueToProportion (float v) const override;
    float proportionToValue (float proportion) const override;
    juce::String getValueText() const override;

    void paint (juce::Graphics& g) override;
};
