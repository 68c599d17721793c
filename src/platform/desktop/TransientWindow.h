#pragma once

namespace platform::desktop
{
/** Marks an X window as belonging to another (WM_TRANSIENT_FOR), as a dialog belongs to its main
    window: a window manager then keeps it above that window and shows it with it. Set it before the
    window is mapped. Both are X window ids; false without a display or for a missing window. */
bool setTransientFor (unsigned long window, unsigned long owner);

/** The window that the X window is marked as belonging to; 0 for none. */
unsigned long getTransientFor (unsigned long window);
} // namespace platform::desktop
