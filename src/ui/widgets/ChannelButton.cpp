/*
 * Paints an icon on a rounded tile, back to front: background, outline, tile, icon. The button is
 * buffered to an image, so each setter must call repaint() after storing its value or the old
 * picture would stay.
 */
#include "ChannelButton.h"

ChannelButton::ChannelButton (int imageSizeToUse) : juce::Button ({}), imageSize (imageSizeToUse)
{
    setOpaque (true);
    setBufferedToImage (true);
}

void ChannelButton::setImage (std::unique_ptr<juce::Drawable> newImage)
{
    image = std::move (newImage);
    repaint();
}

void ChannelButton::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    setOpaque (! colour.isTransparent());
    repaint();
}

void ChannelButton::setFillColour (juce::Colour colour)
{
    fillColour = colour;
    repaint();
}

void ChannelButton::setOutlineColour (juce::Colour colour)
{
    outlineColour = colour;
    repaint();
}

void ChannelButton::setImageSize (int newImageSize)
{
    imageSize = newImageSize;
    repaint();
}

void ChannelButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (! backgroundColour.isTransparent())
        g.fillAll (backgroundColour);

    const auto tileColour = down ? fillColour.darker (0.4f) : fillColour;
    // The corner radius follows the height: 4 px on a button 40 px high.
    const auto corner = 0.1f * (float) h;
    auto tile = juce::Rectangle<int> (0, 0, w, h);

    // The outline is a full rounded rectangle, and the tile drawn over it leaves the ring: on a 40
    // by 40 button the tile is 36 by 36 at 2, 2.
    if (! outlineColour.isTransparent())
    {
        g.setColour (outlineColour);
        g.fillRoundedRectangle (tile.toFloat(), corner);
        tile = { 2, 2, juce::jmax (0, w - 4), juce::jmax (0, h - 4) };
    }

    g.setColour (tileColour);
    g.fillRoundedRectangle (tile.toFloat(), corner);

    if (image != nullptr)
        image->drawWithin (g, juce::Rectangle<int> ((w - imageSize) / 2, (h - imageSize) / 2, imageSize, imageSize).toFloat(),
                           juce::RectanglePlacement::centred, 1.0f);
}
