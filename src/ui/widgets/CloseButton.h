#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window title bar's close button: a white cross, see-through around it. */
class CloseButton : public juce::Button
{
public:
    CloseButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    JUCE_DECLARE_NON_COPYABLE (CloseButton)
};
