/*
 * Sets and reads a window's transient hint, each time over a short-lived X connection of its own.
 * Xlib's error handler is process-wide, so both functions install one that ignores errors and put
 * the previous one back after closing the display.
 */
#include "TransientWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::desktop
{
namespace
{
// A window that went away under the call must not end the program through Xlib's default handler.
int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

bool setTransientFor (unsigned long window, unsigned long owner)
{
    if (window == 0 || owner == 0)
        return false;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto previousHandler = XSetErrorHandler (ignoreError);
    XSetTransientForHint (display, static_cast<Window> (window), static_cast<Window> (owner));
    // Xlib merely queues the request; this round trip makes the server handle it and brings in an
    // error while ignoreError is installed.
    XSync (display, False);
    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);
    // Errors were ignored above, so reading the hint back tells whether it was set.
    return getTransientFor (window) == owner;
}

unsigned long getTransientFor (unsigned long window)
{
    if (window == 0)
        return 0;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;

    const auto previousHandler = XSetErrorHandler (ignoreError);
    Window owner = 0;
    if (XGetTransientForHint (display, static_cast<Window> (window), &owner) == 0)
        owner = 0;
    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);
    return static_cast<unsigned long> (owner);
}
} // namespace platform::desktop
