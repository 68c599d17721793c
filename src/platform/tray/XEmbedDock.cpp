/*
 * Asks the system tray to take in one X window and reports through a callback when that window
 * goes in or out. The constructor opens a display connection of its own, subscribes to events of
 * the root window and of the icon window, hands the connection to JUCE's event loop and sends a
 * first request if the window is not inside a tray yet. From then on readEvents() drives the rest:
 * a tray manager's announcement leads to a new request, and reparenting or destruction of the
 * window changes the docked state. Sending a request does not change that state.
 */
#include "XEmbedDock.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <string>

namespace platform::tray
{
namespace
{
constexpr long requestDockOpcode = 0;   // SYSTEM_TRAY_REQUEST_DOCK

// A window that went away under a call must not end the program through Xlib's default handler.
int ignoreError (Display*, XErrorEvent*) { return 0; }

Display* asDisplay (void* d) { return static_cast<Display*> (d); }

/** The window's parent; 0 when it is gone. */
Window parentOf (Display* display, Window window)
{
    Window rootWindow = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Besides the parent, XQueryTree allocates the list of child windows, which the caller has to
    // free.
    const bool found = XQueryTree (display, window, &rootWindow, &parent, &children, &count) != 0;
    if (children != nullptr)
        XFree (children);
    return found ? parent : 0;
}
} // namespace

XEmbedDock::XEmbedDock (unsigned long w, std::function<void (bool)> callback) : window (w), onDockChanged (std::move (callback))
{
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr || window == 0)
    {
        if (d != nullptr)
            XCloseDisplay (d);
        return;
    }
    display = d;

    const auto previousHandler = XSetErrorHandler (ignoreError);
    root = RootWindow (d, DefaultScreen (d));
    // The tray selection is named after the screen, "_NET_SYSTEM_TRAY_S0" for screen 0, and a
    // running tray manager owns it.
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string (DefaultScreen (d));
    selectionAtom = XInternAtom (d, selection.c_str(), False);
    managerAtom = XInternAtom (d, "MANAGER", False);
    opcodeAtom = XInternAtom (d, "_NET_SYSTEM_TRAY_OPCODE", False);

    // A new tray announces itself to the root window; the icon's own reparenting says docked or not.
    XSelectInput (d, static_cast<Window> (root), StructureNotifyMask);
    XSelectInput (d, static_cast<Window> (window), StructureNotifyMask);
    // X errors arrive asynchronously, so the sync must come before the old handler is restored;
    // otherwise an error from XSelectInput would reach that handler.
    XSync (d, False);
    XSetErrorHandler (previousHandler);

    juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (d), [this] (int) { readEvents(); });

    const auto parent = parentOf (d, static_cast<Window> (window));
    // Set directly rather than through setDocked(), so the owner gets no callback from inside the
    // constructor.
    docked = parent != 0 && parent != static_cast<Window> (root);
    if (! docked)
        requestDock();
}

XEmbedDock::~XEmbedDock()
{
    if (display == nullptr)
        return;
    // The descriptor is read from the open Display, and the registered callback uses this object,
    // so unregistering comes before closing.
    juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (asDisplay (display)));
    XCloseDisplay (asDisplay (display));
}

bool XEmbedDock::requestDock()
{
    if (display == nullptr)
        return false;

    Display* d = asDisplay (display);
    const auto previousHandler = XSetErrorHandler (ignoreError);
    const Window manager = XGetSelectionOwner (d, static_cast<Atom> (selectionAtom));
    if (manager != None)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = manager;
        event.xclient.message_type = static_cast<Atom> (opcodeAtom);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = requestDockOpcode;
        event.xclient.data.l[2] = static_cast<long> (window);
        XSendEvent (d, manager, False, NoEventMask, &event);
        XSync (d, False);
    }
    XSetErrorHandler (previousHandler);
    // True means that a manager was there to ask, not that it took the window; docking shows later
    // as a ReparentNotify.
    return manager != None;
}

void XEmbedDock::readEvents()
{
    Display* d = asDisplay (display);
    bool managerAppeared = false;

    while (XPending (d) > 0)
    {
        XEvent event {};
        XNextEvent (d, &event);

        if (event.type == ClientMessage && event.xclient.window == static_cast<Window> (root)
            && event.xclient.message_type == static_cast<Atom> (managerAtom)
            && static_cast<Atom> (event.xclient.data.l[1]) == static_cast<Atom> (selectionAtom))
            managerAppeared = true;
        else if (event.type == ReparentNotify && event.xreparent.window == static_cast<Window> (window))
            setDocked (event.xreparent.parent != static_cast<Window> (root));
        else if (event.type == DestroyNotify && event.xdestroywindow.window == static_cast<Window> (window))
            setDocked (false);
    }

    // Tested after the queue is drained, so a reparenting that came behind the announcement
    // already counts and several announcements lead to one request.
    if (managerAppeared && ! docked)
        requestDock();
}

void XEmbedDock::setDocked (bool nowDocked)
{
    if (nowDocked == docked)
        return;
    // Stored before the callback, so isDocked() agrees with what the owner is told.
    docked = nowDocked;
    if (onDockChanged)
        onDockChanged (docked);
}
} // namespace platform::tray
