/*
 * Draws a cross whose inset and stroke width both grow with the button's height.
 */
#include "ClearButton.h"

ClearButton::ClearButton() : juce::Button ({})
{
    colourConnection = colour.changed.connect ([this] (const juce::Colour&) { repaint(); });
}

void ClearButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = 0.2f * h;

    auto c = colour.get();
    if (down)
        c = c.darker (0.4f);

    // Both strokes share one path, so the translucent colour is not laid twice where they cross.
    juce::Path cross;
    cross.addLineSegment ({ d, d, w - d, h - d }, d);
    cross.addLineSegment ({ w - d, d, d, h - d }, d);

    g.setColour (c.withAlpha ((juce::uint8) 0xcc));
    g.fillPath (cross);
}
