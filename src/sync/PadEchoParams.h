#pragma once

#include <sync/Property_Base.h>

/** The echo block of a pad and of an effect slot: observable values at their defaults. */
struct PadEchoParams
{
    LocalProperty<bool> on { false };
    LocalProperty<float> lowCut { 140.0f };
    LocalProperty<float> highCut { 5750.0f };
    LocalProperty<float> delay { 0.165f };
    LocalProperty<float> mix { 0.5f };
    LocalProperty<float> decay { 0.5f };

    /** Copies other member by member through set, so only members that differ are announced. */
    void assign (const PadEchoParams& other)
    {
        on.set (other.on.value);
        lowCut.set (other.lowCut.value);
        highCut.set (other.highCut.value);
        delay.set (other.delay.value);
        mix.set (other.mix.value);
        decay.set (other.decay.value);
    }
};
