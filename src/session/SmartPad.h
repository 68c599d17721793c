#pragma once

#include <sync/Property_Base.h>

#include <juce_core/juce_core.h>

/** One of the 64 smart pads. Only what the shell uses is here so far. */
class SmartPad
{
public:
    SmartPad() = default;

    /** True while the pad is held; setting it starts or stops the pad's action. */
    LocalProperty<bool> pressed { false };

    JUCE_DECLARE_NON_COPYABLE (SmartPad)
};
