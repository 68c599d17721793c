/*
 * Builds a window whose visibility follows its shown property.
 */
#include "SessionEditWindow.h"

SessionEditWindow::SessionEditWindow()
    : ScalableWindow ({}, juce::Colours::transparentBlack, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (false);
    body.setSize (600, 400);
    setScaledContent (&body);
    setVisible (false);
    shownConnection = shown.changed.connect ([this] (bool on) {
        if (on)
            centreWithSize (getWidth(), getHeight());
        setVisible (on);
    });
}

SessionEditWindow::~SessionEditWindow()
{
    // body is destroyed before the base class, so the base must let go of it first.
    setScaledContent (nullptr);
}
