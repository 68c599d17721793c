#pragma once

#include "MainMenuPopover.h"

/** The three-bar button at the right end of the top bar: it opens the main menu in a call-out box,
    closing one that is still open first. Message thread. */
class MainMenuButton : public juce::Button
{
public:
    MainMenuButton (MixoraKeyListener& keyListener, MainMenuPopover::MenuSignal& mainMenuSelected);
    ~MainMenuButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void enablementChanged() override;

    /** Opens the menu below the button (what a click does). */
    void openMenu();

    MainMenuPopover popover;   // lent to each call-out box, never owned by one

private:
    JUCE_DECLARE_NON_COPYABLE (MainMenuButton)
};
