#pragma once

#include "GateControls.h"

#include "EffectParameter.h"

/** The gate's own parameters: each holds its record and the value last set. */
class GateParameter : public EffectParameter
{
public:
    GateParameter (juce::String parameterName, float initialValue) : name (std::move (parameterName)), value (initialValue), defaultValue (initialValue) {}

    float getValue() const override { return value; }
    void setValue (float x) override
    {
        value = x;
        apply (x);
    }
    float getDefaultValue() const override { return defaultValue; }
    juce::String getName (int maximumStringLength) const override { return name.substring (0, maximumStringLength); }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }

protected:
    virtual void apply (float x) = 0;

private:
    juce::String name;
    float value, defaultValue;
};

/** "Threshold": -60..0 dB. */
class DecibelControlParameter : public GateParameter
{
public:
    DecibelControlParameter (juce::String n, DecibelControl& r) : GateParameter (std::move (n), 0.0f), record (r) {}
    void apply (float x) override;
    DecibelControl& record;
};

/** "Attack": 0.1 ms..1 s, with the one-pole coefficient of a fifth of the attack time. */
class GateAttackParameter : public GateParameter
{
public:
    explicit GateAttackParameter (AttackControl& r) : GateParameter ("Attack", 0.0f), record (r) { apply (0.0f); }
    void apply (float x) override;
    AttackControl& record;
};

/** "Hold" and "Decay": 50 ms..2 s as a step per sample. */
class ReleaseHoldParameter : public GateParameter
{
public:
    ReleaseHoldParameter (juce::String n, TimeStepControl& r) : GateParameter (std::move (n), 0.0f), record (r) {}
    void apply (float x) override;
    TimeStepControl& record;
};

/** "Range": how far a closed gate attenuates, -100..0 dB. */
class GateRangeParameter : public GateParameter
{
public:
    explicit GateRangeParameter (RangeControl& r) : GateParameter ("Range", 0.0f), record (r) {}
    void apply (float x) override;
    RangeControl& record;
};

/** "Hysteresis": the closing level as a ratio of the opening level, -1..-8 dB. */
class GateHysteresisParameter : public GateParameter
{
public:
    explicit GateHysteresisParameter (HysteresisControl& r) : GateParameter ("Hysteresis", 0.4f), record (r) {}
    void apply (float x) override;
    HysteresisControl& record;
};
