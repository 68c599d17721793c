#pragma once

#include <sync/ParameterCurve.h>
#include <sync/SyncProperty.h>

namespace DeckSyncEffects
{
/** A tree property holding one continuous processing parameter as 0..1, which also knows the range
    the user sees and the curve between the two. `get` and the writes deal in the stored 0..1 value;
    the property itself never writes a value computed from its curve. Shown value and text: message
    thread or any thread, like `get`. */
template <typename Base>
class ParameterProperty : public Base
{
public:
    /** A linear parameter; defaultValue is a stored 0..1 value. */
    ParameterProperty (SyncTree* syncTree, int index, std::vector<juce::Identifier> nodePath, juce::Identifier propertyName,
                       float defaultVal, float minValue, float maxValue, float step = 0.01f)
        : ParameterProperty (ParameterCurve::Kind::linear, syncTree, index, std::move (nodePath), std::move (propertyName),
                             defaultVal, minValue, maxValue, step)
    {
    }

    /** The value the user sees. */
    float getScaledValue() const { return curve.scaledValue (this->get()); }

    /** The stored value (0..1) of a value in units; write it with `set` or `setAsync`. */
    float normalise (float units) const noexcept { return curve.normalise (units); }

    /** The shown text; only the gate range looks at the flag (attenuation in place of range). */
    juce::String getValueText (bool flag = false) const { return curve.valueText (this->get(), flag); }

    float getMin() const noexcept { return curve.getMin(); }
    float getMax() const noexcept { return curve.getMax(); }
    /** The step of the control in stored units. */
    float getInterval() const noexcept { return interval; }
    const ParameterCurve& getCurve() const noexcept { return curve; }

protected:
    ParameterProperty (ParameterCurve::Kind kind, SyncTree* syncTree, int index, std::vector<juce::Identifier> nodePath,
                       juce::Identifier propertyName, float defaultVal, float minValue, float maxValue, float step)
        : Base (syncTree, index, std::move (nodePath), std::move (propertyName), defaultVal),
          curve (kind, minValue, maxValue),
          interval (step)
    {
    }

private:
    ParameterCurve curve;
    float interval;
};

/** A parameter property of one curve kind. */
template <ParameterCurve::Kind kind>
class CurvedParameterProperty : public ParameterProperty<SyncProperty<float>>
{
public:
    CurvedParameterProperty (SyncTree* syncTree, int index, std::vector<juce::Identifier> nodePath, juce::Identifier propertyName,
                             float defaultVal, float minValue, float maxValue, float step = 0.01f)
        : ParameterProperty (kind, syncTree, index, std::move (nodePath), std::move (propertyName), defaultVal, minValue, maxValue, step)
    {
    }
};

/** -100 (left) through 0 to +100 (right); texts "L: 40%", "C", "R: 40%". */
using PanProperty = CurvedParameterProperty<ParameterCurve::Kind::pan>;
/** Whole steps; text "12dB/Oct". */
using SlopeProperty = CurvedParameterProperty<ParameterCurve::Kind::slope>;
/** Square curve; text "2.0 : 1". */
using RatioProperty = CurvedParameterProperty<ParameterCurve::Kind::ratio>;
/** Square curve; text "70.0Hz". */
using FrequencyProperty = CurvedParameterProperty<ParameterCurve::Kind::frequency>;
/** Linear in steps of a hundredth; text "-19.8dB". */
using GainProperty = CurvedParameterProperty<ParameterCurve::Kind::gain>;
/** Decreasing, whole decibels; text "84.0dB", or "-16.0dB" as attenuation. */
using GateRangeProperty = CurvedParameterProperty<ParameterCurve::Kind::gateRange>;
/** Logarithmic; text "0.70ms". */
using AttackProperty = CurvedParameterProperty<ParameterCurve::Kind::attack>;
/** Logarithmic; text "21.0ms". */
using ReleaseProperty = CurvedParameterProperty<ParameterCurve::Kind::release>;
/** Logarithmic; text "5000.0Hz". */
using DeesserFrequencyProperty = CurvedParameterProperty<ParameterCurve::Kind::deesserFrequency>;
} // namespace DeckSyncEffects
