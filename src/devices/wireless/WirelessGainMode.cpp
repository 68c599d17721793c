/*
 * Keeps the output gain mode and its levels in step with the device. A local mode change sends
 * nothing itself: it makes the matching level announce itself, and that level's handler sends the
 * pair. A poll runs the other way, setting the mode and then the level under the guard, so the
 * same handlers run without sending.
 */
#include "WirelessGainMode.h"

using Mode = WirelessDevice::OutputGainMode;
using Coarse = WirelessDevice::CoarseGain;
using Fine = WirelessDevice::OutputFineGain;

WirelessGainMode::WirelessGainMode (WirelessDevice* o) : WirelessFeatureBlock (*o, { code, 0, false })
{
    modeConnection = outputGainMode.changed.connect ([this] (Mode m) { modeChanged (m); });
    coarseConnection = coarseGain.changed.connect ([this] (Coarse v) { levelChanged (0, static_cast<int> (v)); });
    fineConnection = fineGain.changed.connect ([this] (Fine v) { levelChanged (1, static_cast<int> (v)); });
    level3Connection = levelMode3.changed.connect ([this] (std::int32_t v) { levelChanged (3, v); });
    level4Connection = levelMode4.changed.connect ([this] (std::int32_t v) { levelChanged (4, v); });
    // A change of either joined level reaches both handlers; the mode test in levelChanged lets at
    // most one of them send.
    bindBothWays (levelMode3, levelMode4);
}

Coarse WirelessGainMode::fineToCoarse (Fine fine)
{
    const auto f = static_cast<int> (fine);
    // Fine 5 gives coarse 1, which converts back to fine 6, so a trip through the coarse scale can
    // move the fine value.
    if (f >= 0 && f <= 2)
        return Coarse { 0 };
    if (f >= 3 && f <= 6)
        return Coarse { 1 };
    if (f >= 7 && f <= 10)
        return Coarse { 2 };
    return Coarse { 0 };
}

Fine WirelessGainMode::coarseToFine (Coarse coarse)
{
    switch (static_cast<int> (coarse))
    {
        // Each step takes the top of its fine range, so the way back is exact: coarse 1 gives fine
        // 6, which gives coarse 1 again.
        case 0: return Fine { 2 };
        case 1: return Fine { 6 };
        case 2: return Fine { 10 };
        default: return Fine { 0 };
    }
}

void WirelessGainMode::modeChanged (Mode m)
{
    // Not guarded: under the guard the level handlers send nothing anyway.
    switch (static_cast<int> (m))
    {
        case 0:
            // The source is the fine value whichever mode was left, so coming from mode 3 the
            // direct level plays no part.
            if (convertOnModeChange)
                coarseGain.assign (fineToCoarse (fineGain.get()));
            else
                coarseGain.notify();
            break;
        case 1:
            if (convertOnModeChange)
                fineGain.assign (coarseToFine (coarseGain.get()));
            else
                fineGain.notify();
            break;
        case 3:
            levelMode3.notify();
            break;
        case 4:
            levelMode4.notify();
            break;
        default:
            break;
    }
}

void WirelessGainMode::levelChanged (int mode, int level)
{
    // A level that does not belong to the current mode changes locally only; sending it would also
    // switch the device's mode.
    if (static_cast<int> (outputGainMode.get()) != mode || isGuarded() || ! sendsEnabled)
        return;
    pendingChange = true;
    // The level is cut to its low byte, so 300 would go out as 44.
    const std::uint8_t data[] { static_cast<std::uint8_t> (mode), static_cast<std::uint8_t> (level) };
    sendData (code, data, 2);
}

bool WirelessGainMode::queryValue (std::uint8_t (&modeAndLevel)[2])
{
    return readData (code, modeAndLevel, 2);
}

bool WirelessGainMode::poll()
{
    std::uint8_t read[2] {};
    if (! queryValue (read))
        return false;
    applyRead (false, pendingChange, [this, m = read[0], level = read[1]]
    {
        // The mode goes first because setting it can run modeChanged, whose conversion may
        // overwrite the coarse or fine level. For a read of [1, 7] the fine gain ends at 7,
        // whatever the conversion gave.
        outputGainMode.set (Mode { m });
        switch (m)
        {
            case 0: coarseGain.set (Coarse { level }); break;
            case 1: fineGain.set (Fine { level }); break;
            case 3:
            case 4:
                levelMode3.set (level);
                levelMode4.set (level);
                break;
            default: break;
        }
    });
    return true;
}
