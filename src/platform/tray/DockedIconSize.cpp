/*
 * Each call opens its own short connection to the X server, works on a window given by its id and
 * closes the connection again. Xlib's error handler is process-wide, so each call swaps in a
 * silent one and puts the old one back after closing; calls must therefore not overlap on
 * different threads.
 */
#include "DockedIconSize.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::tray
{
namespace
{
// A window that went away under the call must not end the program through Xlib's default handler.
int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

bool setDockedIconSize (unsigned long window, int width, int height)
{
    if (window == 0 || width <= 0 || height <= 0)
        return false;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto previousHandler = XSetErrorHandler (ignoreError);
    bool done = false;
    if (XSizeHints* hints = XAllocSizeHints())
    {
        // The flags tell a reader of the hints which fields hold values.
        hints->flags = PMinSize | PBaseSize;
        hints->min_width = hints->base_width = width;
        hints->min_height = hints->base_height = height;
        XSetWMNormalHints (display, static_cast<Window> (window), hints);
        XFree (hints);
        // Xlib buffers requests and errors arrive late: the sync brings them in while the silent
        // handler is installed. The result says that the hints were sent, not that the window
        // still exists.
        XSync (display, False);
        done = true;
    }

    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);
    return done;
}
std::optional<std::pair<int, int>> getDockedIconSize (unsigned long window)
{
    if (window == 0)
        return std::nullopt;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return std::nullopt;

    const auto previousHandler = XSetErrorHandler (ignoreError);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // A window that is gone yields zero here, and so an empty result. The size excludes the
    // border.
    const bool found = XGetGeometry (display, static_cast<Window> (window), &root, &x, &y, &width, &height, &border, &depth) != 0;
    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);

    if (! found)
        return std::nullopt;
    return std::make_pair (static_cast<int> (width), static_cast<int> (height));
}
bool remapDockedIcon (unsigned long window)
{
    if (window == 0)
        return false;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto previousHandler = XSetErrorHandler (ignoreError);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Docked means that the parent is a window other than the root; a window still directly on the
    // root is left untouched.
    bool docked = XQueryTree (display, static_cast<Window> (window), &root, &parent, &children, &count) != 0
                  && parent != 0 && parent != root;
    if (children != nullptr)
        XFree (children);

    if (docked)
    {
        // Unmapping comes first because mapping a window that is already mapped has no effect.
        XUnmapWindow (display, static_cast<Window> (window));
        XMapWindow (display, static_cast<Window> (window));
        XSync (display, False);
    }

    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);
    return docked;
}
} // namespace platform::tray
