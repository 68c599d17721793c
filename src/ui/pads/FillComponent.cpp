/*
 * Fills the component's bounds, less an inset, with a single shape; only the colour repaints by
 * itself, so whoever changes the shape, corner size or inset must call repaint.
 */
#include "FillComponent.h"

FillComponent::FillComponent (juce::Colour colourToUse, int shapeToUse, float cornerSizeToUse)
    : colour (colourToUse), shape (shapeToUse), cornerSize (cornerSizeToUse)
{
    colourConnection = colour.changed.connect ([this] (const juce::Colour&) { repaint(); });
}

void FillComponent::paint (juce::Graphics& g)
{
    // A negative inset counts as 0. An inset of 4 turns 100 by 50 into 92 by 42.
    const auto area = getLocalBounds().reduced (juce::jmax (0, inset)).toFloat();
    if (area.isEmpty())
        return;

    g.setColour (colour.get());

    if (shape == 1)
        g.fillRoundedRectangle (area, cornerSize);
    else if (shape == 2)
        g.fillEllipse (area);
    else
        g.fillRect (area);
}
