/*
 * Sends a change of the switch as one byte, 1 or 0, unless the guard marks it as read from the
 * device.
 */
#include "WirelessTimeoutEnabled.h"

WirelessTimeoutEnabled::WirelessTimeoutEnabled (WirelessDevice* o, int transmitterIndex)
    : WirelessFeatureBlock (*o, { static_cast<std::uint8_t> (41 + transmitterIndex), 0, false })
{
    connection = value.changed.connect ([this] (bool on)
    {
        if (isGuarded())
            return;
        pendingChange = true;
        sendByte (on ? 1 : 0);
    });
}
