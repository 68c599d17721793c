/*
 * Turns a slider's bounds and position into drawing measures, and draws artwork rotated by the
 * resulting angle.
 */
#include "EffectKnobGeometry.h"

EffectKnobGeometry EffectKnobGeometry::of (int x, int y, int width, int height, float sliderPos, float startAngle, float endAngle)
{
    EffectKnobGeometry k;
    const auto side = (float) juce::jmin (width, height);
    // Bounds of 80 x 100 give a square of 80, moved down by 10.
    k.square = { (float) x + ((float) width - side) / 2.0f, (float) y + ((float) height - side) / 2.0f, side, side };
    k.centre = k.square.getCentre();
    k.radius = side / 2.0f;
    // Position 0.5 lands midway between the two angles.
    k.angle = startAngle + sliderPos * (endAngle - startAngle);
    return k;
}

void EffectKnobGeometry::drawTurned (juce::Graphics& g, const juce::Drawable& artwork, juce::Rectangle<float> area, juce::Point<float> pivot) const
{
    g.addTransform (juce::AffineTransform::rotation (angle, pivot.x, pivot.y));
    artwork.drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
