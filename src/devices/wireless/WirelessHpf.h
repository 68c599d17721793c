#pragma once

#include "WirelessFeatureBlock.h"

#include <devices/HighPassFiltrable.h>

/** A transmitter's high-pass choice, reached through its receiver: direct command 43 + index, the low
    byte of the value. Its value arrives with the owner's status read. */
class WirelessHpf : private WirelessFeatureBlock
{
public:
    WirelessHpf (WirelessDevice* owner, int transmitterIndex);

    LocalProperty<HighPassFiltrable> value {};
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

private:
    sigslot::scoped_connection connection;
};
