#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A round button: an outer ring, white while on and black while off, a thin inner ring and an icon. */
class CircledButton : public juce::Button
{
public:
    /** imageOffset shifts the icon inside its 9 px inset (may be null: no icon). */
    CircledButton (std::unique_ptr<juce::Drawable> image, juce::Point<int> imageOffset);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> image;
    juce::Point<int> imageOffset;

    JUCE_DECLARE_NON_COPYABLE (CircledButton)
};
