#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An icon on a coloured rounded tile, optionally ringed by an outline; the tile darkens while pressed.
    Used by the channel strips and the device panels. */
class ChannelButton : public juce::Button
{
public:
    /** imageSize: side of the square the icon is fitted into. */
    explicit ChannelButton (int imageSize);

    /** Replaces the icon (may be null: no icon) and repaints. */
    void setImage (std::unique_ptr<juce::Drawable> newImage);
    /** Painted over the whole bounds first; the button is opaque exactly while this is not transparent. */
    void setBackgroundColour (juce::Colour colour);
    /** The tile's colour. */
    void setFillColour (juce::Colour colour);
    /** A 2 px ring around the tile; transparent: no ring, the tile fills the bounds. */
    void setOutlineColour (juce::Colour colour);
    void setImageSize (int newImageSize);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> image;
    int imageSize;
    juce::Colour fillColour { 0x00000000 };
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour outlineColour { 0x00000000 };

    JUCE_DECLARE_NON_COPYABLE (ChannelButton)
};
