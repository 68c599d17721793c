/*
 * Sends a local change of the switch as one byte, and reads it back under the guard so the read
 * value is not sent out again.
 */
#include "WirelessDropoutEnabled.h"

WirelessDropoutEnabled::WirelessDropoutEnabled (WirelessDevice* o) : WirelessFeatureBlock (*o, { 33, 0, false })
{
    connection = value.changed.connect ([this] (bool on)
    {
        if (! isGuarded())
            sendByte (on ? 1 : 0);
    });
}

void WirelessDropoutEnabled::refresh()
{
    const WirelessDevice::GuardScope scope (*guard);
    std::uint8_t read = 0;
    if (readData (form.code, &read, 1))
        value.set (read == 1);
}
