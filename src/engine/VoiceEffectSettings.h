#pragma once

#include "GateSettings.h"

#include <sync/PadEffectSlot.h>

#include <vector>

/** The voice-effect settings of one mixer input: what its send-effect chain follows. The mixer owns
    one per device input, resets it and binds it one way to that input's effect slot; message thread. */
struct VoiceEffectSettings
{
    PadEchoParams echo;
    PadReverbParams reverb;
    PadPitchShiftParams pitchShift;
    GateSettings gate;   // only reset: the chain's gate has settings of its own
    PadDistortionParams megaphone;
    PadVoiceDisguiseParams voiceDisguise;
    PadRobotParams robot;

    /** Copies a default record member by member (echo, reverb, pitch shift, gate, megaphone, voice
        disguise, robot): only settings that differ from their defaults are announced. */
    void resetToDefaults();

    /** Follows the slot from its next change on: each of its eighteen members sets the member of the
        same name here. The slot's present values are not copied. The slot must outlive this record. */
    void bindToSlot (PadEffectSlot& slot);

private:
    std::vector<sigslot::scoped_connection> slotConnections;
};
