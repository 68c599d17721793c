/*
 * Paints a 2 px thick white bar whose lower edge lies 1.5 px above the bottom, ending 2 px short
 * of the right side.
 */
#include "MinimiseButton.h"

MinimiseButton::MinimiseButton() : juce::Button ({})
{
    setOpaque (false);
}

void MinimiseButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path bar;
    bar.addLineSegment ({ 0.0f, h - 2.5f, w - 2.0f, h - 2.5f }, 2.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (bar);
}
