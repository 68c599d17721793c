/*
 * Sends and reads one brightness in either of two encodings. The choice is made anew at each send
 * and refresh from alternateEncoding, and the two level tables translate between the scales.
 */
#include "WirelessLEDsBrightness.h"

namespace
{
constexpr std::uint8_t alternateCode = 61;
constexpr std::uint8_t firstTransmitterRelay = 13;

using Brightness = WirelessDevice::LEDsBrightnessType;
} // namespace

WirelessLEDsBrightness::WirelessLEDsBrightness (WirelessDevice* o, std::uint8_t code, std::uint8_t relayCode, bool relayed)
    : WirelessFeatureBlock (*o, { code, relayCode, relayed })
{
    connection = value.changed.connect ([this] (Brightness v)
    {
        if (! isGuarded())
            sendValue (v);
    });
}

std::uint8_t WirelessLEDsBrightness::alternateLevel (Brightness v)
{
    // The inverse of fromAlternateLevel for its four brightness values. Others fall to level 0, so
    // a brightness of 5 is sent as 0 and would read back as 223.
    switch (static_cast<std::uint8_t> (v))
    {
        case 1: return 2;
        case 2: return 3;
        case 254: return 1;
        default: return 0;
    }
}

Brightness WirelessLEDsBrightness::fromAlternateLevel (std::uint8_t level)
{
    switch (level)
    {
        case 1: return Brightness { 254 };
        case 2: return Brightness { 1 };
        case 3: return Brightness { 2 };
        default: return Brightness { 223 };
    }
}

bool WirelessLEDsBrightness::sendValue (Brightness v)
{
    // Raised before the exchange, and it stays up when the exchange fails.
    pendingChange = true;
    if (! alternateEncoding)
        return sendByte (static_cast<std::uint8_t> (v));

    // Addressed by the target byte, so the packet goes to the receiver itself (sub 0).
    const std::uint8_t target = form.relayed ? static_cast<std::uint8_t> (form.relayCode - (firstTransmitterRelay - 1)) : 0;
    // Relay code 13 gives target 1 and 14 gives target 2, which keeps 0 free for the device
    // itself.
    const std::uint8_t data[] { target, alternateLevel (v) };
    return owner.sendSetCommand (alternateCode, data, 2, 0);
}

void WirelessLEDsBrightness::refresh()
{
    // Held across the set, since the change handler would otherwise send the value just read. A
    // refresh neither tests nor clears pendingChange.
    const WirelessDevice::GuardScope scope (*guard);
    std::uint8_t read = 0;
    if (alternateEncoding)
    {
        if (owner.sendGetCommand (alternateCode, &read, 1, 0))
            value.set (fromAlternateLevel (read));
    }
    else if (readData (form.code, &read, 1))
    {
        value.set (Brightness { read });
    }
}
