#pragma once

#include "WirelessFeatureBlock.h"

/** A receiver's display backlight: command 4, one byte. */
class WirelessBackLight : private WirelessFeatureBlock
{
public:
    explicit WirelessBackLight (WirelessDevice* owner);

    LocalProperty<std::uint8_t> value { 0 };
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

    /** Reads the value; applies it now when synchronous, else on the message thread. Any thread. */
    bool poll (bool synchronous);
    /** Sends v as a change would, without the guard test; the exchange's result. */
    bool sendValue (std::uint8_t v);
    /** The raw read of the value; false when the device did not answer. */
    bool queryValue (std::uint8_t& v);

private:
    sigslot::scoped_connection connection;
};
