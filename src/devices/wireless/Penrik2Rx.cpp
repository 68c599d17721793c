/*
 * Combines the receiver base with button-mode, backlight and safety-channel blocks, polling the
 * backlight after the receiver and reading nothing on refresh without a role.
 */
#include "Penrik2Rx.h"

#include "Penrik2Tx.h"

// Variant 0 without a linked recording mode means flag A alone decides the button mode read back:
// 1 gives mode 1, anything else mode 0.
Penrik2Rx::Penrik2Rx (HidDevices& registry, bool hc)
    : WirelessRxDevice (registry, hc),
      WirelessButtonMode (this, 0, nullptr, 10, 4, 0, false),
      WirelessBackLight (this),
      WirelessSafetyChannel (this)
{
    WirelessButtonMode::allowsRecordingLink = true;
    if (! hostControlled)
    {
        firstTransmitter->periodicClear = true;
        secondTransmitter->periodicClear = true;
    }
}

Penrik2Rx::~Penrik2Rx()
{
    stopPolling();
}

bool Penrik2Rx::poll (bool synchronous)
{
    return WirelessRxDevice::poll (synchronous) && WirelessBackLight::poll (synchronous);
}

void Penrik2Rx::refresh()
{
    if (getRole() == Role::None)
        return;
    WirelessRxDevice::refresh();
    WirelessButtonMode::refresh();
    WirelessSafetyChannel::refresh();
}

bool Penrik2Rx::usesShortPackets (FirmwareVersion firmware) const
{
    return firmware < Penrik2Tx::firstLongPacketFirmware;
}
