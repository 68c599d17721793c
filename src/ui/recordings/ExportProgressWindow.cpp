/*
 * Puts the progress content, held by value, into a scalable window with a JUCE-drawn title bar.
 */
#include "ExportProgressWindow.h"

ExportProgressWindow::ExportProgressWindow (AudioExporter& exporter)
    : ScalableWindow ({}, juce::Colours::transparentBlack, 0), content (exporter)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarHeight);
    setScaledContent (&content);
}

ExportProgressWindow::~ExportProgressWindow()
{
    // The content member is destroyed before the base class, which must let go of it first.
    setScaledContent (nullptr);
}

int ExportProgressWindow::getDesktopWindowStyleFlags() const
{
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

void ExportProgressWindow::closeButtonPressed()
{
    removeFromDesktop();
}
