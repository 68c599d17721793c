/*
 * Draws a rotary slider as one picture that fills the knob's square and turns about its centre.
 */
#include "MegaPhoneLookAndFeel.h"
#include "EffectKnobGeometry.h"

#include <MixoraResources.h>

MegaPhoneLookAndFeel::MegaPhoneLookAndFeel()
    : knob (juce::Drawable::createFromImageData (MixoraResources::MegaPhoneKnob_svg, (size_t) MixoraResources::MegaPhoneKnob_svgSize))
{
}

void MegaPhoneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto k = EffectKnobGeometry::of (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);

    // Without a readable picture nothing is drawn, but the slider still works.
    if (knob != nullptr)
        k.drawTurned (g, *knob, k.square, k.centre);
}
