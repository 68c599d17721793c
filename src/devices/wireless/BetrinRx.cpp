/*
 * Derives dualChannel from the two pairing states and command 18, and keeps it current through
 * handlers that attach connects anew for each target. Under host control, refresh switches a
 * nonzero command 18 off on the device and the destructor switches it on again; otherwise the
 * value is mirrored in command18Value.
 */
#include "BetrinRx.h"

#include "BetrinTx.h"

namespace
{
constexpr std::uint8_t command18 = 18;
using Pairing = WirelessDevice::PairingState;
} // namespace

BetrinRx::BetrinRx (HidDevices& registry, bool hc)
    : WirelessRxDevice (registry, hc),
      WirelessGainAssist (this, 21),
      WirelessLEDsBrightness (this, 17, 0, false),
      WirelessPairing (this)
{
    command18Connection = command18Value.changed.connect ([this] (unsigned char v)
    {
        if (! refreshGuard)
            sendSetCommand (command18, &v, 1, 0);
    });
    // After the bases' own target handling, which refreshes the object first.
    targetConnection = targetDeviceId.changed.connect ([this] (int id) { attach (id); });
    if (! hostControlled)
    {
        firstTransmitter->periodicClear = true;
        secondTransmitter->periodicClear = true;
    }
}

BetrinRx::~BetrinRx()
{
    stopPolling();
    const auto target = getExchangeTarget();
    // Only a setting that refresh switched off is restored, and only while the registry still
    // knows the device.
    if (hostControlled && target != -1 && restoreCommand18 && getRegistry().getDeviceInfo (target))
    {
        restoreCommand18 = false;
        const std::uint8_t on = 1;
        sendSetCommand (command18, &on, 1, 0);
    }
}

void BetrinRx::attach (int deviceId)
{
    // Dropped first, so a second attach doesn't leave each change handled twice.
    for (auto& c : attachConnections)
        c.disconnect();
    // Set while no handler is connected, so returning to the default runs none of the handlers
    // below.
    dualChannel = true;
    if (deviceId == -1)
        return;

    attachConnections[0] = command18Value.changed.connect ([this] (unsigned char) { recompute(); });
    attachConnections[1] = tx1Pairing.changed.connect ([this] (Pairing) { recompute(); });
    attachConnections[2] = tx2Pairing.changed.connect ([this] (Pairing) { recompute(); });
    attachConnections[3] = dualChannel.changed.connect ([this] (bool dual)
    {
        if (! dual)
            command6Value = 1;
    });
    // The refresh for this target ran before these handlers existed. Starting from true, a result
    // of false now counts as a change and sets command6Value to 1.
    recompute();
}

void BetrinRx::applyChannelRule()
{
    const int paired = (tx1Pairing.get() == Pairing::paired ? 1 : 0) + (tx2Pairing.get() == Pairing::paired ? 1 : 0);
    // Two paired transmitters always give dual. With one, command 18 decides: 1 gives dual, 0
    // doesn't. With none the result is false.
    dualChannel = paired == 2 || (paired == 1 && command18Value.get() == 1);
}

void BetrinRx::recompute()
{
    if (hasRefreshed())
        applyChannelRule();
}

bool BetrinRx::poll (bool synchronous)
{
    // The pairing is polled only when the receiver's own poll succeeded.
    return WirelessRxDevice::poll (synchronous) && WirelessPairing::poll (synchronous);
}

void BetrinRx::refresh()
{
    if (getRole() == Role::None)
        return;

    WirelessRxDevice::refresh();
    WirelessGainAssist::poll (true);
    WirelessLEDsBrightness::refresh();

    std::uint8_t byte = 0;
    if (sendGetCommand (command18, &byte, 1, 0))
    {
        // Under host control the byte isn't stored, so command18Value doesn't show what the device
        // held.
        if (hostControlled && byte != 0)
        {
            restoreCommand18 = true;
            const std::uint8_t off = 0;
            sendSetCommand (command18, &off, 1, 0);
        }
        else if (! hostControlled)
        {
            // With the guard down: the handler sends the value back once.
            command18Value = byte;
        }
    }
    // Called directly, not through recompute, whose test asks whether a refresh has happened while
    // this one is still running.
    applyChannelRule();
}

bool BetrinRx::usesShortPackets (FirmwareVersion firmware) const
{
    // The threshold version itself already uses long packets.
    return firmware < BetrinTx::firstLongPacketFirmware;
}
