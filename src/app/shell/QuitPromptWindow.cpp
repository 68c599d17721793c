/*
 * Hosts the prompt component and turns its close button into a cleared isShown.
 */
#include "QuitPromptWindow.h"

QuitPromptWindow::QuitPromptWindow (ApplicationSettings* settings, QuitHandler* quitHandler)
    : juce::DocumentWindow ({}, juce::Colours::transparentBlack, juce::DocumentWindow::closeButton),
      component (settings, quitHandler, &isShown)
{
    setUsingNativeTitleBar (false);
    // The component is a member, so the window must not delete it as content.
    setContentNonOwned (&component, false);
    centreWithSize (501, 239);
}

QuitPromptWindow::~QuitPromptWindow()
{
    clearContentComponent();
}

void QuitPromptWindow::closeButtonPressed()
{
    if (isShown.get())
        isShown.set (false);
}
