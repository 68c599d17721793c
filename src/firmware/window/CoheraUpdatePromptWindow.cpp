#include "CoheraUpdatePromptWindow.h"

CoheraUpdatePromptWindow::CoheraUpdatePromptWindow()
    : juce::DocumentWindow ({}, juce::Colours::transparentBlack, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (false);
    setSize (400, 200);

    showConnection = show.connect ([this] (bool on) {
        if (on)
        {
            if (! isOnDesktop())
                addToDesktop();
            centreWithSize (getWidth(), getHeight());
        }
        setVisible (on);
    });
}
