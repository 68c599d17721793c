/*
 * Draws a white cross over a transparent button, with 2 px strokes whose centre lines end 2 px
 * inside the bounds.
 */
#include "CloseButton.h"

CloseButton::CloseButton() : juce::Button ({})
{
    setOpaque (false);
}

void CloseButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path cross;
    cross.addLineSegment ({ 2.0f, 2.0f, w - 2.0f, h - 2.0f }, 2.0f);
    cross.addLineSegment ({ w - 2.0f, 2.0f, 2.0f, h - 2.0f }, 2.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (cross);
}
