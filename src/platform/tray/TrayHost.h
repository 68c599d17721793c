#pragma once

namespace platform::tray
{
/** True when a notification-area host owns the tray selection of the default screen, so an icon
    there can bring a hidden window back. False without a display or without a host. */
bool isTrayHostAvailable();
} // namespace platform::tray
