#pragma once

#include <sync/PadDistortionParams.h>
#include <sync/PadEchoParams.h>
#include <sync/PadPitchShiftParams.h>
#include <sync/PadReverbParams.h>
#include <sync/PadRobotParams.h>
#include <sync/PadVoiceDisguiseParams.h>

/** Member-by-member two-way binding of two effect blocks of one kind: b takes a's values, then each
    member follows the other (bindBothWays). The effects pads bind a pad's blocks to an input's slot
    this way; the effect plates bind their controls the same way. Unbinding leaves both values as they
    are. Message thread. */
inline void bindEffectBlockBothWays (PadReverbParams& a, PadReverbParams& b)
{
    bindBothWays (a.enabled, b.enabled);
    bindBothWays (a.mix, b.mix);
    bindBothWays (a.lowCut, b.lowCut);
    bindBothWays (a.highCut, b.highCut);
    bindBothWays (a.model, b.model);
}

inline void unbindEffectBlockBothWays (PadReverbParams& a, PadReverbParams& b)
{
    unbindBothWays (a.enabled, b.enabled);
    unbindBothWays (a.mix, b.mix);
    unbindBothWays (a.lowCut, b.lowCut);
    unbindBothWays (a.highCut, b.highCut);
    unbindBothWays (a.model, b.model);
}

inline void bindEffectBlockBothWays (PadEchoParams& a, PadEchoParams& b)
{
    bindBothWays (a.enabled, b.enabled);
    bindBothWays (a.lowCut, b.lowCut);
    bindBothWays (a.highCut, b.highCut);
    bindBothWays (a.delay, b.delay);
    bindBothWays (a.mix, b.mix);
    bindBothWays (a.decay, b.decay);
}

inline void unbindEffectBlockBothWays (PadEchoParams& a, PadEchoParams& b)
{
    unbindBothWays (a.enabled, b.enabled);
    unbindBothWays (a.lowCut, b.lowCut);
    unbindBothWays (a.highCut, b.highCut);
    unbindBothWays (a.delay, b.delay);
    unbindBothWays (a.mix, b.mix);
    unbindBothWays (a.decay, b.decay);
}

inline void bindEffectBlockBothWays (PadPitchShiftParams& a, PadPitchShiftParams& b)
{
    bindBothWays (a.enabled, b.enabled);
    bindBothWays (a.semitones, b.semitones);
}

inline void unbindEffectBlockBothWays (PadPitchShiftParams& a, PadPitchShiftParams& b)
{
    unbindBothWays (a.enabled, b.enabled);
    unbindBothWays (a.semitones, b.semitones);
}

inline void bindEffectBlockBothWays (PadDistortionParams& a, PadDistortionParams& b)
{
    bindBothWays (a.enabled, b.enabled);
    bindBothWays (a.intensity, b.intensity);
}

inline void unbindEffectBlockBothWays (PadDistortionParams& a, PadDistortionParams& b)
{
    unbindBothWays (a.enabled, b.enabled);
    unbindBothWays (a.intensity, b.intensity);
}

inline void bindEffectBlockBothWays (PadVoiceDisguiseParams& a, PadVoiceDisguiseParams& b)
{
    bindBothWays (a.enabled, b.enabled);
}

inline void unbindEffectBlockBothWays (PadVoiceDisguiseParams& a, PadVoiceDisguiseParams& b)
{
    unbindBothWays (a.enabled, b.enabled);
}

inline void bindEffectBlockBothWays (PadRobotParams& a, PadRobotParams& b)
{
    bindBothWays (a.enabled, b.enabled);
    bindBothWays (a.mix, b.mix);
}

inline void unbindEffectBlockBothWays (PadRobotParams& a, PadRobotParams& b)
{
    unbindBothWays (a.enabled, b.enabled);
    unbindBothWays (a.mix, b.mix);
}
