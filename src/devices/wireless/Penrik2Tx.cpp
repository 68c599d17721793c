/*
 * Wires four feature blocks to one transmitter and refreshes them in turn once it has a role.
 */
#include "Penrik2Tx.h"

// The recording-mode block must be constructed before the button-mode block, which connects to its
// value; the base-class order in the declaration ensures this.
Penrik2Tx::Penrik2Tx (HidDevices& registry)
    : WirelessTxDevice (registry),
      WirelessRecMode (this, 5, 13, 15, 0, false),
      WirelessButtonMode (this, 1, &(WirelessRecMode::value), 10, 4, 0, false),
      WirelessLavGain (this, 14, 0, false),
      WirelessLEDsBrightness (this, 12, 0, false)
{
    WirelessRecMode::readsC = true;
    WirelessRecMode::sendsA = true;
    WirelessButtonMode::allowsRecordingLink = true;
}

Penrik2Tx::~Penrik2Tx()
{
    stopPolling();
}

void Penrik2Tx::refresh()
{
    if (getRole() == Role::None)
        return;
    WirelessTxDevice::refresh();
    WirelessRecMode::refresh();
    // Comes after the recording mode, because a linked recording mode of 3 overrides both flags.
    WirelessButtonMode::refresh();
    WirelessLavGain::refresh();
    WirelessLEDsBrightness::refresh();
}

bool Penrik2Tx::usesShortPackets (FirmwareVersion firmware) const
{
    return firmware < firstLongPacketFirmware;
}
