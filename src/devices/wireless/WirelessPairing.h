#pragma once

#include "WirelessFeatureBlock.h"

/** The pairing state of a receiver's two transmitters: codes 24 and 25. A local "paired" (2) sends
    nothing; it only drops the next read. */
class WirelessPairing : private WirelessFeatureBlock
{
public:
    explicit WirelessPairing (WirelessDevice* owner);

    LocalProperty<WirelessDevice::PairingState> tx1Pairing {};
    LocalProperty<WirelessDevice::PairingState> tx2Pairing {};
    /** Set by each change; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

    /** Reads both states (24, then 25); applies now when synchronous, else on the message thread. */
    bool poll (bool synchronous);
    /** As a change of transmitter 0 or 1 would, without the guard test; true for "paired" unsent. */
    bool sendValue (WirelessDevice::PairingState state, int transmitter);
    bool queryValue (int transmitter, std::uint8_t& state);

private:
    static std::uint8_t codeOf (int transmitter) { return static_cast<std::uint8_t> (24 + transmitter); }

    sigslot::scoped_connection connection1, connection2;
};
