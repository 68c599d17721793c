#pragma once

#include <app/shell/QuitHandler.h>

#include <platform/tray/StatusNotifierItem.h>
#include <platform/tray/XEmbedDock.h>

#include <juce_gui_extra/juce_gui_extra.h>

/** The notification-area icon: a left click shows the main window, a right click offers to show it or
    to quit. It talks only to the quit handler. Where a notification-area watcher runs on the session
    bus, the icon is an item there (its host's activation is the left click, its menu the same two
    items); otherwise it docks in the X tray, also in one that starts later. */
class TrayIcon : public juce::SystemTrayIconComponent,
                 private juce::Timer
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
    /** Draws the picture scaled to the whole icon, as big as the tray makes it. */
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;

    /** What a closed menu's result does: show the window, quit, or nothing. */
    void menuItemChosen (int itemId);

    /** False when the built-in picture could not be decoded (then no tray entry exists). */
    bool hasTrayEntry() const noexcept { return hasEntry; }

    /** True when the icon is an item of the session bus's notification area. */
    bool isStatusNotifierItem() const noexcept { return statusNotifierItem != nullptr; }
    /** True while the X tray icon sits docked in a tray. */
    bool isDocked() const noexcept;
    /** Whether anything on screen can bring a hidden main window back: the notification-area item,
        or the X tray icon docked in a tray. */
    bool canBringWindowBack() const noexcept { return isStatusNotifierItem() || isDocked(); }

private:
    /** Asks the X tray for a square icon of the height it gives, then checks on the timer (for 10 s
        from each call) that the tray has given that width. The framework replaces the window's size
        hints whenever it sets the window's bounds (also just before its first paint), and a tray
        sizes an icon from them; a tray that docked the icon while the framework mapped it keeps it
        1 px wide until the icon is mapped again through it. */
    void keepDockedSize();
    void timerCallback() override;
    /** The X tray took the icon in (it is mapped there) or let it go (it is unmapped). */
    void dockChanged (bool docked);

    QuitHandler* quitHandler;
    juce::Image picture;
    bool hasEntry = false;
    bool paintedOnce = false;
    int dockChecksLeft = 0;   // timer checks of the docked size still to make
    int lastAskedSide = 0;    // the side last asked of the tray; 0: ask again
    int remapsLeft = 0;       // new maps through the tray still allowed in this round of checks
    std::unique_ptr<platform::tray::StatusNotifierItem> statusNotifierItem;
    std::unique_ptr<platform::tray::XEmbedDock> dock;   // the X tray icon's docking; null as an item

    JUCE_DECLARE_NON_COPYABLE (TrayIcon)
};
