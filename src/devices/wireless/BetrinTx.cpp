/*
 * Refreshes a directly connected transmitter in a fixed order, its own settings, then gain assist,
 * then the LEDs, and reads nothing while its role is None.
 */
#include "BetrinTx.h"

BetrinTx::BetrinTx (HidDevices& registry)
    : WirelessTxDevice (registry), WirelessGainAssist (this, 21), WirelessLEDsBrightness (this, 12, 0, false)
{
}

BetrinTx::~BetrinTx()
{
    stopPolling();
}

void BetrinTx::refresh()
{
    if (getRole() == Role::None)
        return;
    WirelessTxDevice::refresh();
    WirelessGainAssist::poll (true);
    WirelessLEDsBrightness::refresh();
}

bool BetrinTx::usesShortPackets (FirmwareVersion firmware) const
{
    return firmware < firstLongPacketFirmware;
}
