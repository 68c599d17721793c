#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window title bar's minimise button: a white bar along the bottom, see-through around it. */
class MinimiseButton : public juce::Button
{
public:
    MinimiseButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    JUCE_DECLARE_NON_COPYABLE (MinimiseButton)
};
