/*
 * Asks the X server who owns the default screen's tray selection, over a short-lived connection of
 * its own; screen 0 gives the name _NET_SYSTEM_TRAY_S0.
 */
#include "TrayHost.h"

#include <X11/Xlib.h>

#include <string>

namespace platform::tray
{
bool isTrayHostAvailable()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string (DefaultScreen (display));
    const Atom atom = XInternAtom (display, selection.c_str(), False);
    const bool owned = XGetSelectionOwner (display, atom) != None;
    XCloseDisplay (display);
    return owned;
}
} // namespace platform::tray
