#pragma once

#include <sigslot/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

/** A round icon button whose rim colour shows the toggle state, reporting presses through `tapped`
    and, in tap-or-hold mode, a press held for 500 ms through `held`. The owner sets the toggle state;
    the button never toggles itself. */
class ToggleButton : public juce::Button,
                     private juce::Timer
{
public:
    /** Press modes. */
    static constexpr int tapOrHold = 0;
    static constexpr int tapOnly = 1;

    ToggleButton (juce::Colour onColour, juce::Colour offColour, std::unique_ptr<juce::Drawable> icon);
    ~ToggleButton() override;

    /** A press ended without a hold being reported, wherever the pointer was released. */
    sigslot::signal<> tapped;
    /** The button has been held down for 500 ms (tap-or-hold mode only). */
    sigslot::signal<> held;

    int iconInset = 0;        // extra inset of the icon inside the inner disc, in pixels
    int pressMode = tapOnly;  // tapOrHold or tapOnly; written by the owner

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    static constexpr int holdMs = 500;

    void timerCallback() override;

    juce::Colour onColour;
    juce::Colour offColour;
    juce::Colour backgroundColour { 0xff171717 };
    std::unique_ptr<juce::Drawable> icon;
    bool holdReported = false;
    bool mouseIsDown = false;

    JUCE_DECLARE_NON_COPYABLE (ToggleButton)
};
