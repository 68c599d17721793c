#pragma once

#include <functional>

namespace platform::tray
{
/** Docks one X window as a tray icon (the system tray protocol over XEmbed) whenever a tray is
    there: at once when one runs, and again each time a tray manager appears (its MANAGER message on
    the root window), so a tray that starts after the program, or comes back after a restart, gets
    the icon. Its owner must not map the window itself before it is docked: a window manager would
    take it for a normal window, and without one it would sit at the screen's corner. The tray maps
    it inside itself. The owner hears when the window was docked and when it left the tray (the tray
    ended). Its own connection to the display is read from the message loop: message thread only. */
class XEmbedDock
{
public:
    /** Watches the window (an X window id) and asks a tray that runs now to dock it. */
    XEmbedDock (unsigned long window, std::function<void (bool docked)> onDockChanged);
    ~XEmbedDock();

    XEmbedDock (const XEmbedDock&) = delete;
    XEmbedDock& operator= (const XEmbedDock&) = delete;

    /** Whether the window sits inside a tray now. */
    bool isDocked() const noexcept { return docked; }
    /** False without a display (then nothing ever docks). */
    bool hasDisplay() const noexcept { return display != nullptr; }

    /** Asks the tray manager of the default screen to dock the window; false when none runs. */
    bool requestDock();

private:
    void readEvents();
    void setDocked (bool nowDocked);

    void* display = nullptr;   // the connection (an Xlib Display)
    unsigned long window = 0, root = 0;
    unsigned long selectionAtom = 0, managerAtom = 0, opcodeAtom = 0;
    bool docked = false;
    std::function<void (bool)> onDockChanged;
};
} // namespace platform::tray
