#pragma once

#include <sync/Property_Base.h>

/** The voice-disguise block of a pad and of an effect slot: observable values at their defaults. */
struct PadVoiceDisguiseParams
{
    LocalProperty<bool> on { false };

    /** Copies other member by member through set, so only members that differ are announced. */
    void assign (const PadVoiceDisguiseParams& other)
    {
        on.set (other.on.value);
    }
};
