/*
 * Sends a local change of the value as one byte, marked as pending first.
 */
#include "WirelessHpf.h"

// Transmitter index 1 gives code 44.
WirelessHpf::WirelessHpf (WirelessDevice* o, int transmitterIndex)
    : WirelessFeatureBlock (*o, { static_cast<std::uint8_t> (43 + transmitterIndex), 0, false })
{
    connection = value.changed.connect ([this] (HighPassFiltrable v)
    {
        if (isGuarded())
            return;
        pendingChange = true;
        sendByte (static_cast<std::uint8_t> (v));
    });
}
