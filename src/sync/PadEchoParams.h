#pragma once

#include <sync/Property_Base.h>

/** The echo settings of a voice-effect pad and of an effect slot. `reset` and `assign` go member by
    member through the compared set. Message thread. */
struct PadEchoParams
{
    static constexpr float defaultLowCut = 140.0f;     // Hz
    static constexpr float defaultHighCut = 5750.0f;   // Hz
    static constexpr float defaultDelay = 0.165f;      // seconds
    static constexpr float defaultMix = 0.5f;
    static constexpr float defaultDecay = 0.5f;

    PadEchoParams() = default;

    /** Back to the defaults. */
    void reset()
    {
        enabled.set (false);
        lowCut.set (defaultLowCut);
        highCut.set (defaultHighCut);
        delay.set (defaultDelay);
        mix.set (defaultMix);
        decay.set (defaultDecay);
    }

    /** Takes every value of other. */
    void assign (const PadEchoParams& other)
    {
        enabled.set (other.enabled.get());
        lowCut.set (other.lowCut.get());
        highCut.set (other.highCut.get());
        delay.set (other.delay.get());
        mix.set (other.mix.get());
        decay.set (other.decay.get());
    }

    LocalProperty<bool> enabled { false };
    LocalProperty<float> lowCut { defaultLowCut };
    LocalProperty<float> highCut { defaultHighCut };
    LocalProperty<float> delay { defaultDelay };
    LocalProperty<float> mix { defaultMix };
    LocalProperty<float> decay { defaultDecay };

    JUCE_DECLARE_NON_COPYABLE (PadEchoParams)
};
