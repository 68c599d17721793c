#pragma once

#include <sync/Property_Base.h>

/** The pitch-shift settings of a voice-effect pad and of an effect slot, in semitones.
    `reset` and `assign` go through the compared set, so only real changes are announced.
    Message thread. */
struct PadPitchShiftParams
{
    static constexpr float defaultSemitones = 7.0f;

    PadPitchShiftParams() = default;

    /** Back to the defaults. */
    void reset()
    {
        enabled.set (false);
        semitones.set (defaultSemitones);
    }

    /** Takes every value of other. */
    void assign (const PadPitchShiftParams& other)
    {
        enabled.set (other.enabled.get());
        semitones.set (other.semitones.get());
    }

    LocalProperty<bool> enabled { false };
    LocalProperty<float> semitones { defaultSemitones };

    JUCE_DECLARE_NON_COPYABLE (PadPitchShiftParams)
};
