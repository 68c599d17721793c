/*
 * Draws the knob by letting EffectKnobGeometry turn the slider position into an angle and rotating
 * the whole picture by it about the centre. If the picture could not be loaded, nothing is drawn.
 */
#include "PitchShiftLookAndFeel.h"
#include "EffectKnobGeometry.h"

#include <MixoraResources.h>

PitchShiftLookAndFeel::PitchShiftLookAndFeel()
    : knob (juce::Drawable::createFromImageData (MixoraResources::PitchShiftKnob_svg, (size_t) MixoraResources::PitchShiftKnob_svgSize))
{
}

void PitchShiftLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto k = EffectKnobGeometry::of (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);

    if (knob != nullptr)
        k.drawTurned (g, *knob, k.square, k.centre);
}
