/*
 * Sends each unguarded change of the one-byte value to the device and reads the device's own value
 * back; both ways meet in `value`.
 */
#include "WirelessSafetyChannel.h"

WirelessSafetyChannel::WirelessSafetyChannel (WirelessDevice* o) : WirelessFeatureBlock (*o, { 7, 0, false })
{
    connection = value.changed.connect ([this] (std::uint8_t v)
    {
        if (isGuarded())
            return;
        pendingChange = true;
        sendByte (v);
    });
}

void WirelessSafetyChannel::refresh()
{
    // Without the guard, setting the value just read would send it straight back.
    const WirelessDevice::GuardScope scope (*guard);
    std::uint8_t read = 0;
    if (readData (form.code, &read, 1))
        value.set (read);
}

bool WirelessSafetyChannel::poll (bool synchronous)
{
    std::uint8_t read = 0;
    if (! readData (form.code, &read, 1))
        return false;
    applyRead (synchronous, pendingChange, [this, read] { value.set (read); });
    return true;
}
