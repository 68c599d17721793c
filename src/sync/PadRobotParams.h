#pragma once

#include <sync/Property_Base.h>

/** The robot block of a pad and of an effect slot: observable values at their defaults. */
struct PadRobotParams
{
    LocalProperty<bool> on { false };
    LocalProperty<float> mix { 0.33333334f };

    /** Copies other member by member through set, so only members that differ are announced. */
    void assign (const PadRobotParams& other)
    {
        on.set (other.on.value);
        mix.set (other.mix.value);
    }
};
