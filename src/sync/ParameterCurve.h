#pragma once

#include <juce_core/juce_core.h>

namespace DeckSyncEffects
{
/** The curve between a processing parameter's stored 0..1 value and the value the user sees, and its
    text. The console stores every continuous parameter as 0..1; each kind differs only in curve and
    text. Values read from the console's tree are clamped to 0..1 first (a NaN counts as 0), so no
    curve ever leaves min..max. Pure functions of the three constants; any thread. */
class ParameterCurve
{
public:
    enum class Kind
    {
        linear,
        pan,
        slope,
        ratio,
        frequency,
        gain,
        gateRange,
        attack,
        release,
        deesserFrequency
    };

    /** min is the shown value at 0, max at 1; the logarithmic kinds compute their span here. */
    ParameterCurve (Kind kind, float min, float max) noexcept;

    Kind getKind() const noexcept { return kind; }
    float getMin() const noexcept { return min; }
    float getMax() const noexcept { return max; }
    /** log10 (max / min) for the logarithmic kinds, 0 for the others. */
    float getSpan() const noexcept { return span; }

    /** The shown value of a stored value. */
    float scaledValue (float treeValue) const noexcept;

    /** The stored value (always within 0..1) of a shown value. */
    float normalise (float units) const noexcept;

    /** The shown text of a stored value. Only the gate range looks at the flag: with it the range
        reads as attenuation ("-16.0dB" in place of "84.0dB"). */
    juce::String valueText (float treeValue, bool flag) const;

    /** A stored value clamped to 0..1; NaN gives 0. */
    static float clampTreeValue (float treeValue) noexcept;

private:
    Kind kind;
    float min;
    float max;
    float span = 0.0f;
};
} // namespace DeckSyncEffects
