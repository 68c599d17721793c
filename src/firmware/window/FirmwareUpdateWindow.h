#pragma once

#include "FirmwareUpdateComponent.h"

/** The firmware update window: a frameless, transparent window on the task bar with a drop shadow
    around its one FirmwareUpdateComponent. The main component makes one at start-up and keeps it for
    the program's life; show opens it, the content's "Close" closes it. Message thread only. */
class FirmwareUpdateWindow : public juce::DocumentWindow
{
public:
    static constexpr int titleBarHeight = 21;
    /** On the task bar, with a drop shadow: nothing else. */
    static constexpr int styleFlags = juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;

    /** Everything referred to outlives the window; firmwareData may be null (no update service). */
    FirmwareUpdateWindow (Session& session, HidDevices& devices, GenericFirmwareUpdater& updater, Penrik2BackUp& backup,
                          Penrik2FactoryResetter& resetter, FirmwareDataOTA* firmwareData);
    ~FirmwareUpdateWindow() override;

    /** Opens the window centred around centreAround (unless it is open already), brings it to the
        front with the focus and sets shown. */
    void show (juce::Component* centreAround);

    int getDesktopWindowStyleFlags() const override;
    /** Has no button; the content's "Close" closes the window. */
    void closeButtonPressed() override;

    LocalProperty<bool> shown { false };   // true while the window is open
    LocalProperty<bool> busy { false };    // a firmware operation started from the window runs
    FirmwareUpdateComponent content;

private:
    void closeWindow();

    sigslot::scoped_connection closeConnection;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdateWindow)
};
