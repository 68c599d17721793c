#pragma once

#include "WirelessFeatureBlock.h"

/** The drop-out switch: command 33; a read of 1 is on, anything else off. Its sends raise no
    pending-change flag. */
class WirelessDropoutEnabled : private WirelessFeatureBlock
{
public:
    explicit WirelessDropoutEnabled (WirelessDevice* owner);

    LocalProperty<bool> value { false };

    /** Reads the value back under the guard; message thread. */
    void refresh();

private:
    sigslot::scoped_connection connection;
};
