#pragma once

#include <sync/Property_Base.h>

/** The distortion (megaphone) block of a pad and of an effect slot: observable values at their defaults. */
struct PadDistortionParams
{
    LocalProperty<bool> on { false };
    LocalProperty<float> intensity { 0.7f };

    /** Copies other member by member through set, so only members that differ are announced. */
    void assign (const PadDistortionParams& other)
    {
        on.set (other.on.value);
        intensity.set (other.intensity.value);
    }
};
