#pragma once

#include <sync/Property_Base.h>

/** The voice-disguise switch of a voice-effect pad and of an effect slot. Message thread. */
struct PadVoiceDisguiseParams
{
    PadVoiceDisguiseParams() = default;

    /** Back to the default (off). */
    void reset() { enabled.set (false); }

    /** Takes the value of other. */
    void assign (const PadVoiceDisguiseParams& other) { enabled.set (other.enabled.get()); }

    LocalProperty<bool> enabled { false };

    JUCE_DECLARE_NON_COPYABLE (PadVoiceDisguiseParams)
};
