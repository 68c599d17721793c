#pragma once

#include "PadDistortionParams.h"
#include "PadEchoParams.h"
#include "PadPitchShiftParams.h"
#include "PadReverbParams.h"
#include "PadRobotParams.h"
#include "PadVoiceDisguiseParams.h"

/** One effect slot of the effects pads: the six effect blocks one mixer input plays, in this order. */
struct EffectSlot
{
    PadReverbParams reverb;
    PadEchoParams echo;
    PadPitchShiftParams pitchShift;
    PadDistortionParams distortion;
    PadVoiceDisguiseParams voiceDisguise;
    PadRobotParams robot;
};
