#pragma once

#include <sync/Property_Base.h>

/** The pitch-shift block of a pad and of an effect slot: observable values at their defaults. */
struct PadPitchShiftParams
{
    LocalProperty<bool> on { false };
    LocalProperty<float> semitones { 7.0f };

    /** Copies other member by member through set, so only members that differ are announced. */
    void assign (const PadPitchShiftParams& other)
    {
        on.set (other.on.value);
        semitones.set (other.semitones.value);
    }
};
