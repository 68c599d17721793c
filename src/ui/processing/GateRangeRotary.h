#pragma once

#include "ParameterRotary.h"

/** The gate's range knob; turning it gives whole numbers. Not inverted, the law is square and the
    text shows the value's distance below 100 as a negative level ("-60.0dB" for 40); inverted, the
    law is an inverted square root and the text shows the value itself as a negative level ("-40.0dB"
    for 40). The noise-gate page chooses the kind from the attached device. */
class GateRangeRotary : public ParameterRotary
{
public:
    GateRangeRotary (const juce::String& name, float minimum, float maximum, const juce::String& unit, int labelLayout,
                     bool inverted);

    float valueToProportion (float v) const override;
    float proportionToValue (float proportion) const override;
    juce::String getValueText() const override;

    const bool inverted;
};
