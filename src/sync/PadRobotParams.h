#pragma once

#include <sync/Property_Base.h>

/** The robot-voice settings of a voice-effect pad and of an effect slot; the mix goes in thirds.
    `reset` and `assign` go through the compared set, so only real changes are announced.
    Message thread. */
struct PadRobotParams
{
    static constexpr float defaultMix = 1.0f / 3.0f;

    PadRobotParams() = default;

    /** Back to the defaults. */
    void reset()
    {
        enabled.set (false);
        mix.set (defaultMix);
    }

    /** Takes every value of other. */
    void assign (const PadRobotParams& other)
    {
        enabled.set (other.enabled.get());
        mix.set (other.mix.get());
    }

    LocalProperty<bool> enabled { false };
    LocalProperty<float> mix { defaultMix };

    JUCE_DECLARE_NON_COPYABLE (PadRobotParams)
};
