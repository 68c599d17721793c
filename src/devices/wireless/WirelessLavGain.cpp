/*
 * Carries a one-byte gain both ways: local changes go out unless the guard is up, and a refresh
 * sets what it read under the guard.
 */
#include "WirelessLavGain.h"

WirelessLavGain::WirelessLavGain (WirelessDevice* o, std::uint8_t code, std::uint8_t relayCode, bool relayed)
    : WirelessFeatureBlock (*o, { code, relayCode, relayed })
{
    connection = value.changed.connect ([this] (std::uint8_t v)
    {
        if (! isGuarded())
            sendValue (v);
    });
}

bool WirelessLavGain::sendValue (std::uint8_t v)
{
    pendingChange = true;
    return sendByte (v);
}

void WirelessLavGain::refresh()
{
    const WirelessDevice::GuardScope scope (*guard);
    std::uint8_t read = 0;
    // A failed read keeps the last value.
    if (readData (form.code, &read, 1))
        value.set (read);
}
