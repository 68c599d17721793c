#pragma once

#include "WirelessFeatureBlock.h"

/** A receiver's output gain: a mode and the level that belongs to it, sent together as code 5 with
    [mode, level]; the mode alone is never sent. Mode 0 uses `coarseGain`, 1 `fineGain`, 3 and 4 the
    two joined direct levels; mode 2 (`presetGain`) is held for the state record only. Changing the mode
    announces the level of the new mode again, converted from the other scale for modes 0 and 1 when
    `convertOnModeChange` is set, so choosing a mode sends its level. */
class WirelessGainMode : private WirelessFeatureBlock
{
public:
    explicit WirelessGainMode (WirelessDevice* owner);

    static constexpr std::uint8_t code = 5;

    LocalProperty<WirelessDevice::OutputGainMode> outputGainMode {};
    LocalProperty<WirelessDevice::CoarseGain> coarseGain {};
    LocalProperty<WirelessDevice::OutputFineGain> fineGain { WirelessDevice::OutputFineGain { 10 } };
    LocalProperty<WirelessDevice::OutputPresetGain> presetGain {};
    /** Joined both ways: they always hold the same value. */
    LocalProperty<std::int32_t> levelMode3 { 0 };
    LocalProperty<std::int32_t> levelMode4 { 0 };

    /** Set by the owner after construction (message thread). */
    bool convertOnModeChange = true;
    bool sendsEnabled = true;
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };

    /** Reads [mode, level]; the apply always goes to the message thread. Any thread. */
    bool poll();
    /** The raw two bytes of code 5. */
    bool queryValue (std::uint8_t (&modeAndLevel)[2]);

    static WirelessDevice::CoarseGain fineToCoarse (WirelessDevice::OutputFineGain fine);
    static WirelessDevice::OutputFineGain coarseToFine (WirelessDevice::CoarseGain coarse);

private:
    void modeChanged (WirelessDevice::OutputGainMode mode);
    void levelChanged (int mode, int level);

    sigslot::scoped_connection modeConnection, coarseConnection, fineConnection, level3Connection, level4Connection;
};
