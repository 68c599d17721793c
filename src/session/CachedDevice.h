#pragma once

/** The on-board processing switches remembered for a device while it is not in a channel, kept in
    the session file's device cache by channel source. */
struct CachedDevice
{
    bool compressorOn = true;
    bool noiseGateOn = false;
    bool veylaExciterOn = true;
    bool dunmorOn = true;

    bool operator== (const CachedDevice&) const = default;
};
