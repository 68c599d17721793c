#pragma once

#include <sync/PadDistortionParams.h>
#include <sync/PadEchoParams.h>
#include <sync/PadPitchShiftParams.h>
#include <sync/PadReverbParams.h>
#include <sync/PadRobotParams.h>
#include <sync/PadVoiceDisguiseParams.h>

/** The voice effects one mixer input plays: the effects pads keep one slot per mixer channel and bind
    the blocks of the pad that drives it; the mixer forwards each member to that input's effect
    settings. Every block starts at its defaults. Message thread. */
struct PadEffectSlot
{
    PadEffectSlot() = default;

    /** Every block back to its defaults, in member order; only real changes are announced. */
    void reset()
    {
        reverb.reset();
        echo.reset();
        pitchShift.reset();
        distortion.reset();
        voiceDisguise.reset();
        robot.reset();
    }

    PadReverbParams reverb;
    PadEchoParams echo;
    PadPitchShiftParams pitchShift;
    PadDistortionParams distortion;
    PadVoiceDisguiseParams voiceDisguise;
    PadRobotParams robot;

    JUCE_DECLARE_NON_COPYABLE (PadEffectSlot)
};
