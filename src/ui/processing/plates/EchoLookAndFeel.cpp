/*
 * Draws a rotary slider as a fixed ring of ticks with a turned picture on top, using the square,
 * centre and angle worked out by EffectKnobGeometry.
 */
#include "EchoLookAndFeel.h"
#include "EffectKnobGeometry.h"

#include <MixoraResources.h>

EchoLookAndFeel::EchoLookAndFeel()
    : knob (juce::Drawable::createFromImageData (MixoraResources::EchoKnob_svg, (size_t) MixoraResources::EchoKnob_svgSize))
{
}

void EchoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto k = EffectKnobGeometry::of (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);

    juce::Path tick;
    tick.addRoundedRectangle (k.centre.x - 2.0f, k.square.getY() + 8.0f - 4.0f, 4.0f, 8.0f, 2.0f);
    g.setColour (juce::Colour (tickColour));

    // The ring comes before the picture because drawTurned leaves its rotation in g. The angles
    // are constants in radians and don't follow the slider's own sweep: i = 9 gives about 0,
    // twelve o'clock.
    for (int i = 0; i < numTicks; ++i)
        g.fillPath (tick, juce::AffineTransform::rotation (-2.3561945f + (float) i * 0.2617994f, k.centre.x, k.centre.y));

    if (knob == nullptr)
        return;

    const auto side = 0.66f * k.square.getWidth();
    k.drawTurned (g, *knob, juce::Rectangle<float> (side, side).withCentre (k.centre), k.centre.translated (0.0f, 3.0f));
}
