/*
 * Paints a round button from two concentric rings and an icon, with the toggle state choosing the
 * outer ring's colour.
 */
#include "CircledButton.h"

CircledButton::CircledButton (std::unique_ptr<juce::Drawable> imageToUse, juce::Point<int> offset)
    : juce::Button ({}), image (std::move (imageToUse)), imageOffset (offset)
{
}

void CircledButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (getToggleState() ? juce::Colour (0xffffffff) : juce::Colour (0xff000000));
    // The stroke is centred on the ellipse, so a 2 px line needs an inset of 1 px to stay inside
    // the bounds.
    g.drawEllipse (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 2.0f);

    g.setColour (juce::Colour (0xff404243));
    g.drawEllipse (3.0f, 3.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 6.0f), 1.0f);

    // A 42 px button leaves the icon a 24 px square.
    if (image != nullptr)
        image->drawWithin (g, juce::Rectangle<float> ((float) imageOffset.x + 9.0f, (float) imageOffset.y + 9.0f,
                                                      juce::jmax (0.0f, w - 18.0f), juce::jmax (0.0f, h - 18.0f)),
                           juce::RectanglePlacement::centred, 1.0f);
}
