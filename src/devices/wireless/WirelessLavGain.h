#pragma once

#include "WirelessFeatureBlock.h"

/** The lavalier input gain of a transmitter: its own code directly, or relayed through a receiver. */
class WirelessLavGain : private WirelessFeatureBlock
{
public:
    WirelessLavGain (WirelessDevice* owner, std::uint8_t code, std::uint8_t relayCode, bool relayed);

    LocalProperty<std::uint8_t> value { 0 };
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

    /** Reads the value back under the guard; message thread. */
    void refresh();
    /** Sends v as a change would, without the guard test; the exchange's result. */
    bool sendValue (std::uint8_t v);

private:
    sigslot::scoped_connection connection;
};
