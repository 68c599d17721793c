/*
 * Sends unguarded changes of one byte to the receiver and polls that byte back.
 */
#include "WirelessBackLight.h"

WirelessBackLight::WirelessBackLight (WirelessDevice* o) : WirelessFeatureBlock (*o, { 4, 0, false })
{
    connection = value.changed.connect ([this] (std::uint8_t v)
    {
        if (! isGuarded())
            sendValue (v);
    });
}

bool WirelessBackLight::sendValue (std::uint8_t v)
{
    // Raised before the exchange so that a poll whose read overlaps the send is dropped instead of
    // putting the old value back.
    pendingChange = true;
    return sendByte (v);
}

bool WirelessBackLight::queryValue (std::uint8_t& v)
{
    return readData (form.code, &v, 1);
}

bool WirelessBackLight::poll (bool synchronous)
{
    std::uint8_t read = 0;
    if (! queryValue (read))
        return false;
    applyRead (synchronous, pendingChange, [this, read] { value.set (read); });
    return true;
}
