/*
 * Wraps the update content in a desktop window that show and closeWindow put on and take off the
 * desktop; shown, which the content also receives, follows that state.
 */
#include "FirmwareUpdateWindow.h"

FirmwareUpdateWindow::FirmwareUpdateWindow (Session& session, HidDevices& devices, GenericFirmwareUpdater& updater,
                                            Penrik2BackUp& backup, Penrik2FactoryResetter& resetter, FirmwareDataOTA* firmwareData)
    : juce::DocumentWindow ({}, juce::Colours::transparentBlack, 0, true),
      content (session, devices, updater, backup, resetter, shown, busy, firmwareData)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarHeight);
    setResizable (false, false);
    setContentNonOwned (&content, true);
    closeConnection = content.closeRequested.connect ([this] { closeWindow(); });
}

FirmwareUpdateWindow::~FirmwareUpdateWindow()
{
    // Cut first, so that the content cannot call back into a window being destroyed. The content
    // is not owned by the base window, so it is detached, not deleted.
    closeConnection.disconnect();
    clearContentComponent();
}

int FirmwareUpdateWindow::getDesktopWindowStyleFlags() const
{
    return styleFlags;
}

void FirmwareUpdateWindow::show (juce::Component* centreAround)
{
    // closeWindow leaves the visible flag set, so isVisible alone would take a closed window for
    // an open one. A window already open is not centred again.
    if (! (isOnDesktop() && isVisible()))
    {
        addToDesktop();
        setAlwaysOnTop (true);
        centreAroundComponent (centreAround, getWidth(), getHeight());
        setVisible (true);
    }

    toFront (true);
    shown.set (true);
}

// Does nothing: closing runs from the content's closeRequested signal.
void FirmwareUpdateWindow::closeButtonPressed()
{
}

void FirmwareUpdateWindow::closeWindow()
{
    removeFromDesktop();
    if (shown.get())
        shown.set (false);
}
