#include "SessionEditWindow.h"

SessionEditWindow::SessionEditWindow()
    : ScalableWindow ({}, juce::Colours::transparentBlack, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (false);
    body.setSize (600, 400);
    setScaledContent (&body);
    setVisible (false);
    shownConnection = shown.changed.connect ([this] (bool on) {
        // Until the assignment pages exist the request is only recorded: an empty window would
        // show the user nothing to do.
        if (! hasAssignmentPages)
            return;

        if (on)
            centreWithSize (getWidth(), getHeight());
        setVisible (on);
    });
}

SessionEditWindow::~SessionEditWindow()
{
    setScaledContent (nullptr);
}
