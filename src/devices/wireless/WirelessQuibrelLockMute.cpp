/*
 * Sends the switch through the receiver as one byte, marked as pending before the exchange.
 */
#include "WirelessQuibrelLockMute.h"

WirelessQuibrelLockMute::WirelessQuibrelLockMute (WirelessDevice* o, std::uint8_t relayCode)
    : WirelessFeatureBlock (*o, { 23, relayCode, true })
{
    connection = value.changed.connect ([this] (bool on)
    {
        if (! isGuarded())
            sendValue (on);
    });
}

bool WirelessQuibrelLockMute::sendValue (bool v)
{
    pendingChange = true;
    // On goes out as [relayCode, 23, 1].
    return sendByte (v ? 1 : 0);
}
