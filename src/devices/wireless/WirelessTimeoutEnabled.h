#pragma once

#include "WirelessFeatureBlock.h"

/** A transmitter's time-out switch, reached through its receiver: direct command 41 + index. Its value
    arrives with the owner's status read. */
class WirelessTimeoutEnabled : private WirelessFeatureBlock
{
public:
    WirelessTimeoutEnabled (WirelessDevice* owner, int transmitterIndex);

    LocalProperty<bool> value { false };
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

private:
    sigslot::scoped_connection connection;
};
