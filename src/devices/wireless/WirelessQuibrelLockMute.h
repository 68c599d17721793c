#pragma once

#include "WirelessFeatureBlock.h"

/** A transmitter's lock/mute switch, always relayed through its receiver: parameter 23 under relay
    command 13 + index. Its value arrives with the owner's status read. */
class WirelessQuibrelLockMute : private WirelessFeatureBlock
{
public:
    WirelessQuibrelLockMute (WirelessDevice* owner, std::uint8_t relayCode);

    LocalProperty<bool> value { false };
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

    /** Sends v as a change would, without the guard test; the exchange's result. */
    bool sendValue (bool v);

private:
    sigslot::scoped_connection connection;
};
