#pragma once

#include <sync/Property_Base.h>

/** The reverb block of a pad and of an effect slot: observable values at their defaults. */
struct PadReverbParams
{
    LocalProperty<bool> on { false };
    LocalProperty<float> mix { 0.5f };
    LocalProperty<float> lowCut { 233.0f };
    LocalProperty<float> highCut { 3111.0f };
    LocalProperty<float> model { 0.6f };

    /** Copies other member by member through set, so only members that differ are announced. */
    void assign (const PadReverbParams& other)
    {
        on.set (other.on.value);
        mix.set (other.mix.value);
        lowCut.set (other.lowCut.value);
        highCut.set (other.highCut.value);
        model.set (other.model.value);
    }
};
