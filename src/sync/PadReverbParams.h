#pragma once

#include <sync/Property_Base.h>

/** The reverb settings of a voice-effect pad, of an effect slot and of the reverb plate. `reset` and
    `assign` go member by member through the compared set, so only real changes are announced.
    Message thread. */
struct PadReverbParams
{
    static constexpr float defaultMix = 0.5f;
    static constexpr float defaultLowCut = 233.0f;     // Hz
    static constexpr float defaultHighCut = 3111.0f;   // Hz
    static constexpr float defaultModel = 0.6f;

    PadReverbParams() = default;

    /** Back to the defaults. */
    void reset()
    {
        enabled.set (false);
        mix.set (defaultMix);
        lowCut.set (defaultLowCut);
        highCut.set (defaultHighCut);
        model.set (defaultModel);
    }

    /** Takes every value of other. */
    void assign (const PadReverbParams& other)
    {
        enabled.set (other.enabled.get());
        mix.set (other.mix.get());
        lowCut.set (other.lowCut.get());
        highCut.set (other.highCut.get());
        model.set (other.model.get());
    }

    LocalProperty<bool> enabled { false };
    LocalProperty<float> mix { defaultMix };
    LocalProperty<float> lowCut { defaultLowCut };
    LocalProperty<float> highCut { defaultHighCut };
    LocalProperty<float> model { defaultModel };

    JUCE_DECLARE_NON_COPYABLE (PadReverbParams)
};
