#pragma once

#include "QuitHandler.h"

#include <platform/tray/StatusNotifierItem.h>

#include <juce_gui_extra/juce_gui_extra.h>

/** The notification-area icon: a left click shows the main window, a right click offers to show it or
    to quit. It talks only to the quit handler. Where a notification-area watcher runs on the session
    bus, the icon is an item there (its host's activation is the left click, its menu the same two
    items); otherwise it docks in the X tray. */
class TrayIcon : public juce::SystemTrayIconComponent
{
public:
    /** Menu item ids. */
    enum MenuItem
    {
        openItem = 1,
        quitItem = 2
    };

    TrayIcon (const juce::String& applicationName, QuitHandler* quitHandler);
    ~TrayIcon() override = default;

    void mouseDown (const juce::MouseEvent& event) override;

    /** What a closed menu's result does: show the window, quit, or nothing. */
    void menuItemChosen (int itemId);

    /** False when the built-in picture could not be decoded (then no tray entry exists). */
    bool hasTrayEntry() const noexcept { return hasEntry; }

    /** True when the icon is an item of the session bus's notification area. */
    bool isStatusNotifierItem() const noexcept { return statusNotifierItem != nullptr; }

private:
    QuitHandler* quitHandler;
    juce::Image picture;
    bool hasEntry = false;
    std::unique_ptr<platform::tray::StatusNotifierItem> statusNotifierItem;

    JUCE_DECLARE_NON_COPYABLE (TrayIcon)
};
