/*
 * Sends a chosen mode and works out the level that goes with it, and polls both back into the
 * properties under the guard.
 */
#include "WirelessGainAssist.h"

WirelessGainAssist::WirelessGainAssist (WirelessDevice* o, std::uint8_t code) : WirelessFeatureBlock (*o, { code, 0, false })
{
    connection = mode.changed.connect ([this] (WirelessDevice::GainAssistMode m)
    {
        if (isGuarded())
            return;
        // Raised before the send, so a read still waiting to be applied cannot put the old mode
        // back.
        pendingChange = true;
        const auto byte = static_cast<int> (m);
        sendByte (static_cast<std::uint8_t> (byte));
        // Mode 12 gives level 10 and mode 32 gives 30; other modes leave the level as it was.
        if (byte >= 2 && byte <= 32)
            level.set (static_cast<std::uint8_t> (byte - 2));
    });
}

bool WirelessGainAssist::poll (bool synchronous)
{
    std::uint8_t read[2] {};
    if (! readData (form.code, read, 2))
        return false;
    applyRead (synchronous, pendingChange, [this, m = read[0], l = read[1]]
    {
        mode.set (WirelessDevice::GainAssistMode { m });
        level.set (l);
    });
    return true;
}
