#pragma once

#include <sync/PadEchoParams.h>
#include <sync/Property_Base.h>

/** The echo plate's parameters, in the order of a pad's echo block (PadEchoParams, whose `enabled`
    is `on` here), so that the host binds them member by member. The defaults are the pads'. */
struct EchoSettings
{
    EchoSettings() = default;

    LocalProperty<bool> on { false };
    LocalProperty<float> lowCut { PadEchoParams::defaultLowCut };     // Hz
    LocalProperty<float> highCut { PadEchoParams::defaultHighCut };   // Hz
    LocalProperty<float> delay { PadEchoParams::defaultDelay };       // seconds
    LocalProperty<float> mix { PadEchoParams::defaultMix };
    LocalProperty<float> decay { PadEchoParams::defaultDecay };

    JUCE_DECLARE_NON_COPYABLE (EchoSettings)
};
