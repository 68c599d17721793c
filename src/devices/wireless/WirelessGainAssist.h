#pragma once

#include "WirelessFeatureBlock.h"

/** Gain assist: the mode is sent with the block's code (direct form); modes 2 to 32 also set the level
    to mode - 2 locally. The level is never sent; a poll reads both, mode then level. */
class WirelessGainAssist : private WirelessFeatureBlock
{
public:
    WirelessGainAssist (WirelessDevice* owner, std::uint8_t code);

    LocalProperty<WirelessDevice::GainAssistMode> mode { WirelessDevice::GainAssistMode { 2 } };
    LocalProperty<std::uint8_t> level { 20 };
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

    /** Reads [mode, level]; applies now when synchronous, else on the message thread. False when the
        device did not answer. Any thread. */
    bool poll (bool synchronous);

private:
    sigslot::scoped_connection connection;
};
