/*
 * Draws a knob as a turned face picture with a white pointer on top. The size index, clamped once
 * in the constructor, selects both the picture and the pointer's dimensions.
 */
#include "ReverbLookAndFeel.h"
#include "EffectKnobGeometry.h"

#include <MixoraResources.h>

namespace
{
constexpr float pointerLengths[] = { 13.1f, 17.56f, 23.79f };
constexpr float pointerThicknesses[] = { 2.1f, 2.81f, 3.81f };
} // namespace

ReverbLookAndFeel::ReverbLookAndFeel (int sizeToUse)
    : size (juce::jlimit (0, 2, sizeToUse)),
      pointerLength (pointerLengths[size]),
      pointerThickness (pointerThicknesses[size])
{
    knob = size == 0 ? juce::Drawable::createFromImageData (MixoraResources::ReverbKnobSmall_png, (size_t) MixoraResources::ReverbKnobSmall_pngSize)
                     : juce::Drawable::createFromImageData (MixoraResources::ReverbKnobLarge_png, (size_t) MixoraResources::ReverbKnobLarge_pngSize);
}

void ReverbLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto k = EffectKnobGeometry::of (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);

    if (knob != nullptr)
        k.drawTurned (g, *knob, k.square, k.centre);
    else
        g.addTransform (juce::AffineTransform::rotation (k.angle, k.centre.x, k.centre.y));

    juce::Path pointer;
    // Runs from the rim inwards: with radius 38 and length 17.56, from -38 to -20.44.
    pointer.addLineSegment ({ 0.0f, -k.radius, 0.0f, pointerLength - k.radius }, pointerThickness);
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (pointer, juce::AffineTransform::translation (k.centre));
}
