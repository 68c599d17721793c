#pragma once

#include "EffectParameter.h"

#include <cmath>
#include <functional>

/** A parameter of an effect processor: a name, a value in 0..1 and a callback run with every new value.
    Parameters are set on the audio thread (from a relay) or before processing starts. */
class FxParameter : public EffectParameter
{
public:
    FxParameter (juce::String parameterName, std::function<void (float)> onValueChange);

    float getValue() const override { return value; }
    /** Stores the value, then runs the callback with it. */
    void setValue (float newValue) override;
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int maximumStringLength) const override { return name.substring (0, maximumStringLength); }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }

private:
    juce::String name;
    std::function<void (float)> onChange;
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (FxParameter)
};

/** Brings a setting into [low, high]; NaN takes low. Settings from files and pads pass through it before
    they reach a parameter, so no square root, logarithm or table index sees a value it cannot take. */
inline float clampSetting (float v, float low, float high) noexcept
{
    if (std::isnan (v) || v < low)
        return low;
    return v > high ? high : v;
}
