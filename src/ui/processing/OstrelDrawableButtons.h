#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A round switch of the processing panel's simple mode: its picture inside a ring that is lit
    (onColour) while the button is toggled on and dark (offColour) while it is off, on a plain
    background. The owner sets the toggle state; the button only reports clicks. Message thread. */
class OstrelDrawableButtons : public juce::DrawableButton
{
public:
    explicit OstrelDrawableButtons (const juce::String& name);
    ~OstrelDrawableButtons() override;

    /** Stores the colour behind the ring and repaints. */
    void setBackgroundColour (juce::Colour colour);

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    float imageAngle = 0.0f;   // radians; when positive the picture is turned about its centre
    juce::Colour offColour;
    juce::Colour onColour;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE (OstrelDrawableButtons)
};
