#pragma once

#include <sync/PadReverbParams.h>
#include <sync/Property_Base.h>

/** The reverb plate's parameters, in the order of a pad's reverb block (PadReverbParams, whose
    `enabled` is `on` here), so that the host binds them member by member. The defaults are the
    pads'. */
struct ReverbSettings
{
    ReverbSettings() = default;

    LocalProperty<bool> on { false };
    LocalProperty<float> mix { PadReverbParams::defaultMix };
    LocalProperty<float> lowCut { PadReverbParams::defaultLowCut };     // Hz
    LocalProperty<float> highCut { PadReverbParams::defaultHighCut };   // Hz
    LocalProperty<float> model { PadReverbParams::defaultModel };       // room model, 0 to 0.8 in steps of 0.2

    JUCE_DECLARE_NON_COPYABLE (ReverbSettings)
};
