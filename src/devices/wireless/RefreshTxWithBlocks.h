#pragma once

#include "WirelessDevice.h"

/** The opening of the refresh of a transmitter that carries gain assist, LEDs, recording mode and
    drop-out: nothing without a role; otherwise the transmitter refresh, a synchronous gain-assist read
    and the three blocks' refreshes, in that order. False when the transmitter has no role (the caller
    then reads nothing of its own). Message thread. */
template <typename Transmitter>
bool refreshTxWithBlocks (Transmitter& tx)
{
    if (tx.getRole() == WirelessDevice::Role::None)
        return false;

    tx.WirelessTxDevice::refresh();
    tx.WirelessGainAssist::poll (true);
    tx.WirelessLEDsBrightness::refresh();
    tx.WirelessRecMode::refresh();
    tx.WirelessDropoutEnabled::refresh();
    return true;
}
