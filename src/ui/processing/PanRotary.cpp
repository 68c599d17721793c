/*
 * Converts the pan linearly to and from a knob position, words it as a whole percentage to one
 * side of the centre, and draws its arc from twelve o'clock.
 */
#include "PanRotary.h"

#include <cmath>

float PanRotary::valueToProportion (float v) const
{
    return (v - minimum) / (maximum - minimum);
}

float PanRotary::proportionToValue (float proportion) const
{
    return minimum + proportion * (maximum - minimum);
}

juce::String PanRotary::getValueText() const
{
    auto proportion = valueToProportion (value.get());

    // A value that is not a number is shown where the knob draws it.
    if (! std::isfinite (proportion))
        proportion = (float) sliderPosition (proportion);

    // Rounding comes before the centre test, so 0.502 still reads "C". A pan of 0.3 gives x = 30
    // and d = -40, shown as "L: 40%".
    const auto x = std::round (proportion * 100.0f);

    if (x == 50.0f)
        return "C";

    const auto d = 2.0f * x - 100.0f;
    return d < 0.0f ? juce::String::formatted ("L: %d%%", truncateToInt (-d))
                    : juce::String::formatted ("R: %d%%", truncateToInt (d));
}

void PanRotary::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = std::min (53.0f, w);
    const juce::Rectangle<float> area ((w - d) / 2.0f, (std::min (w, h) - d) / 2.0f, d, d);

    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto p = (float) getValue();
    // A pan of 0.25 sweeps a quarter turn anticlockwise; at either end the sweep is half a turn,
    // so the arc stops at six o'clock.
    const auto left = value.get() < 0.5f;
    const auto sweep = left ? 0.5f - p : p - 0.5f;

    paintKnob (g, area, 0.0f, (left ? -twoPi : twoPi) * sweep);
}
