#pragma once

#include <sync/Property_Base.h>

/** The distortion (megaphone) settings of a voice-effect pad and of an effect slot.
    `reset` and `assign` go through the compared set, so only real changes are announced.
    Message thread. */
struct PadDistortionParams
{
    static constexpr float defaultIntensity = 0.7f;

    PadDistortionParams() = default;

    /** Back to the defaults. */
    void reset()
    {
        enabled.set (false);
        intensity.set (defaultIntensity);
    }

    /** Takes every value of other. */
    void assign (const PadDistortionParams& other)
    {
        enabled.set (other.enabled.get());
        intensity.set (other.intensity.get());
    }

    LocalProperty<bool> enabled { false };
    LocalProperty<float> intensity { defaultIntensity };

    JUCE_DECLARE_NON_COPYABLE (PadDistortionParams)
};
