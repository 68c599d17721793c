#pragma once

#include <optional>
#include <utility>

namespace platform::tray
{
/** Asks the X tray to give the docked icon window (an X window id) width x height: sets its
    minimum and base size hints, which a tray reads as the size an embedded icon wants. Replaces the
    window's other size hints. False without a display or for a bad size. */
bool setDockedIconSize (unsigned long window, int width, int height);

/** The window's present width and height as the X server has them (after the tray's last resize);
    nullopt without a display or when the window is gone. */
std::optional<std::pair<int, int>> getDockedIconSize (unsigned long window);
/** Maps the docked icon window again through the tray that holds it (unmap, then a map the tray
    carries out). A tray can lose track of an icon that was mapped while it docked it and keep it at
    1 px however its hints ask; a new map makes it size the icon from its hints. False when the
    window is not inside another window (not docked) or without a display. */
bool remapDockedIcon (unsigned long window);
} // namespace platform::tray
