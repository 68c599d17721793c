#pragma once

#include "WirelessFeatureBlock.h"

/** A receiver's safety channel: command 7, one byte. */
class WirelessSafetyChannel : private WirelessFeatureBlock
{
public:
    explicit WirelessSafetyChannel (WirelessDevice* owner);

    LocalProperty<std::uint8_t> value { 0 };
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

    /** Reads the value back under the guard; message thread. */
    void refresh();
    /** Reads the value; applies it now when synchronous, else on the message thread. False when the
        device did not answer. Any thread. */
    bool poll (bool synchronous);

private:
    sigslot::scoped_connection connection;
};
