/*
 * Paints a red rounded tile with a dark upward arrow; the barbs have a fixed size while the shaft
 * follows the height.
 */
#include "WarningIcon.h"

void WarningIcon::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (juce::Colour (0xffc40e0e));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    const float c = w * 0.5f;
    g.setColour (juce::Colour (0xff181818));
    g.drawLine (c, 2.0f, c, h - 2.0f, 1.5f);
    // Both barbs end at the shaft's tip: at a width of 16 they run from (4, 6) and (12, 6) to (8,
    // 2).
    g.drawLine (c - 4.0f, 6.0f, c, 2.0f, 1.5f);
    g.drawLine (c + 4.0f, 6.0f, c, 2.0f, 1.5f);
}
