/*
 * Paints the knob in layers about the centre that EffectKnobGeometry works out: first the parts
 * that stand still, then, once the context is rotated, the pointer and the cap. The rotation is
 * the slider's angle passed through snappedAngle, so slider values between two positions look the
 * same. Both pictures are decoded once, in the constructor, and one that did not decode is left
 * out.
 */
#include "RobotLookAndFeel.h"
#include "EffectKnobGeometry.h"

#include <MixoraResources.h>

namespace
{
constexpr float baseDiameter = 68.0f, innerDiameter = 44.0f;

// Built around the origin with its tip upwards (negative y), so the caller only has to move it to
// the knob's centre.
juce::Path triangle (float tipY, float halfWidth, float baseY)
{
    juce::Path p;
    p.addTriangle (0.0f, tipY, -halfWidth, baseY, halfWidth, baseY);
    return p;
}
} // namespace

RobotLookAndFeel::RobotLookAndFeel()
    : body (juce::Drawable::createFromImageData (MixoraResources::RobotKnobBody_png, (size_t) MixoraResources::RobotKnobBody_pngSize)),
      cap (juce::Drawable::createFromImageData (MixoraResources::RobotKnobCap_png, (size_t) MixoraResources::RobotKnobCap_pngSize))
{
}

float RobotLookAndFeel::snappedAngle (float a, float start, float end)
{
    // For a sweep of 300 to 420 degrees, mid is 360, q1 330 and q3 390: 329 gives 300, 330 gives
    // 360 and 390 gives 420.
    const auto mid = (start + end) / 2.0f;
    const auto q1 = (start + mid) / 2.0f;
    const auto q3 = (mid + end) / 2.0f;

    if (start <= a && a < q1)
        return start;
    if (q1 <= a && a < q3)
        return mid;
    if (q3 <= a && a <= end)
        return end;
    return a;
}

void RobotLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto k = EffectKnobGeometry::of (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b1b1b), 0.0f, k.square.getY(), juce::Colour (0xff000000), 0.0f, k.square.getBottom(), false));
    g.fillEllipse (juce::Rectangle<float> (baseDiameter, baseDiameter).withCentre (k.centre));

    if (body != nullptr)
        body->drawWithin (g, k.square, placement, 1.0f);

    g.setColour (juce::Colour (0xff333333));
    g.fillEllipse (juce::Rectangle<float> (innerDiameter, innerDiameter).withCentre (k.centre));

    // The pointer and the cap turn; the rotation stays on the context, as the slider's paint ends.
    g.addTransform (juce::AffineTransform::rotation (snappedAngle (k.angle, rotaryStartAngle, rotaryEndAngle), k.centre.x, k.centre.y));

    const auto toCentre = juce::AffineTransform::translation (k.centre);
    g.setColour (juce::Colour (0xffc0c0c0));
    g.fillPath (triangle (-32.0f, 8.37f, -17.25f), toCentre);
    g.setColour (juce::Colour (pointerColour));
    // The red triangle shares its base line with the grey one but is 3 shorter at the tip and 3
    // narrower on each side, so grey shows along both slanted edges.
    g.fillPath (triangle (-29.0f, 5.37f, -17.25f), toCentre);

    if (cap != nullptr)
        cap->drawWithin (g, k.square, placement, 1.0f);
}
