#pragma once

#include "ParameterRotary.h"

/** A knob with a logarithmic law: equal turns multiply the value by equal ratios from minimum to
    maximum. The pages use it for every time and for the de-esser's frequency. Text "%3.2f" + unit. */
class AttackRotary : public ParameterRotary
{
public:
    AttackRotary (const juce::String& name, float minimum, float maximum, const juce::String& unit, int labelLayout);

    float valueToProportion (float v) const override;
    float proportionToValue (float proportion) const override;
    juce::String getValueText() const override;

    /** log10 (maximum / minimum); 0 when minimum is 0, and the knob then stays at position 0 and
        the minimum. */
    const float logSpan;
};
