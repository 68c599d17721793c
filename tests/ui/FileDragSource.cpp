// Drags one file onto a window through the X server's drag-and-drop protocol (XDND), standing in for
// a file manager: it offers the file as a text/uri-list, moves the drag to a point of the screen over
// the window, drops it there and hands the file's address over when the window asks for it. Prints
// "dropped" when the window took the drop and "refused" when it did not (or did not answer in time).
//
// usage: mixora_file_drag_source FILE WINDOW X Y   (WINDOW: the X window id; X, Y: root coordinates)

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
struct Atoms
{
    explicit Atoms (Display* d)
        : aware (XInternAtom (d, "XdndAware", False)),
          enter (XInternAtom (d, "XdndEnter", False)),
          position (XInternAtom (d, "XdndPosition", False)),
          status (XInternAtom (d, "XdndStatus", False)),
          drop (XInternAtom (d, "XdndDrop", False)),
          finished (XInternAtom (d, "XdndFinished", False)),
          leave (XInternAtom (d, "XdndLeave", False)),
          selection (XInternAtom (d, "XdndSelection", False)),
          copy (XInternAtom (d, "XdndActionCopy", False)),
          uriList (XInternAtom (d, "text/uri-list", False))
    {
    }

    Atom aware, enter, position, status, drop, finished, leave, selection, copy, uriList;
};

void sendMessage (Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent (d, target, False, NoEventMask, &e);
    XFlush (d);
}

/** Answers a request for the drag's data with the file's address. */
void answer (Display* d, const XSelectionRequestEvent& request, const Atoms& atoms, const std::string& uri)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;

    if (request.target == atoms.uriList || request.target == XA_STRING)
    {
        const auto property = request.property != None ? request.property : request.target;
        XChangeProperty (d, request.requestor, property, request.target, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (uri.data()), (int) uri.size());
        reply.xselection.property = property;
    }
    XSendEvent (d, request.requestor, False, NoEventMask, &reply);
    XFlush (d);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
        return 2;

    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return 3;

    const Atoms atoms (d);
    const std::string uri = std::string ("file://") + argv[1] + "\r\n";
    const Window target = (Window) std::strtoul (argv[2], nullptr, 0);
    const long x = std::atol (argv[3]), y = std::atol (argv[4]);
    const Window source = XCreateSimpleWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner (d, atoms.selection, source, CurrentTime);

    sendMessage (d, target, atoms.enter, (long) source, 3L << 24, (long) atoms.uriList, 0, 0);

    enum class Step { moving, dropping, done };
    auto step = Step::moving;
    bool accepted = false, dropped = false;
    const auto start = std::chrono::steady_clock::now();
    auto lastPosition = start - std::chrono::seconds (1);

    while (step != Step::done && std::chrono::steady_clock::now() - start < std::chrono::seconds (20))
    {
        const auto now = std::chrono::steady_clock::now();
        if (step == Step::moving && now - lastPosition > std::chrono::milliseconds (300))
        {
            sendMessage (d, target, atoms.position, (long) source, 0, (x << 16) | (y & 0xffff), CurrentTime, (long) atoms.copy);
            lastPosition = now;
        }

        while (XPending (d) > 0)
        {
            XEvent e;
            XNextEvent (d, &e);
            if (e.type == SelectionRequest)
            {
                answer (d, e.xselectionrequest, atoms, uri);
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atoms.status)
            {
                if (step == Step::moving && (e.xclient.data.l[1] & 1) != 0 && ! accepted)
                {
                    accepted = true;
                    sendMessage (d, target, atoms.drop, (long) source, 0, CurrentTime, 0, 0);
                    step = Step::dropping;
                }
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atoms.finished)
            {
                dropped = true;
                step = Step::done;
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    if (! dropped)
        sendMessage (d, target, atoms.leave, (long) source, 0, 0, 0, 0);

    // The window may still read the data after it said it is finished: answer for a moment longer.
    const auto linger = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - linger < std::chrono::milliseconds (500))
    {
        while (XPending (d) > 0)
        {
            XEvent e;
            XNextEvent (d, &e);
            if (e.type == SelectionRequest)
                answer (d, e.xselectionrequest, atoms, uri);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    std::printf ("%s\n", dropped ? "dropped" : "refused");
    XCloseDisplay (d);
    return dropped ? 0 : 1;
}
