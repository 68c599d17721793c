#pragma once

#include <sync/PadDistortionParams.h>
#include <sync/PadEchoParams.h>
#include <sync/PadPitchShiftParams.h>
#include <sync/PadReverbParams.h>
#include <sync/PadRobotParams.h>
#include <sync/PadVoiceDisguiseParams.h>

// Each block's members, listed once; binding and unbinding walk the list.
namespace effect_block_detail
{
template <typename Function>
void forEachMemberPair (PadReverbParams& a, PadReverbParams& b, Function&& f)
{
    f (a.enabled, b.enabled);
    f (a.mix, b.mix);
    f (a.lowCut, b.lowCut);
    f (a.highCut, b.highCut);
    f (a.model, b.model);
}

template <typename Function>
void forEachMemberPair (PadEchoParams& a, PadEchoParams& b, Function&& f)
{
    f (a.enabled, b.enabled);
    f (a.lowCut, b.lowCut);
    f (a.highCut, b.highCut);
    f (a.delay, b.delay);
    f (a.mix, b.mix);
    f (a.decay, b.decay);
}

template <typename Function>
void forEachMemberPair (PadPitchShiftParams& a, PadPitchShiftParams& b, Function&& f)
{
    f (a.enabled, b.enabled);
    f (a.semitones, b.semitones);
}

template <typename Function>
void forEachMemberPair (PadDistortionParams& a, PadDistortionParams& b, Function&& f)
{
    f (a.enabled, b.enabled);
    f (a.intensity, b.intensity);
}

template <typename Function>
void forEachMemberPair (PadVoiceDisguiseParams& a, PadVoiceDisguiseParams& b, Function&& f)
{
    f (a.enabled, b.enabled);
}

template <typename Function>
void forEachMemberPair (PadRobotParams& a, PadRobotParams& b, Function&& f)
{
    f (a.enabled, b.enabled);
    f (a.mix, b.mix);
}

} // namespace effect_block_detail

/** Member-by-member two-way binding of two effect blocks of one kind: b takes a's values, then each
    member follows the other (bindBothWays). The effects pads bind a pad's blocks to an input's slot
    this way; the effect plates bind their controls the same way. Unbinding leaves both values as they
    are. Message thread. */
template <typename Block>
void bindEffectBlockBothWays (Block& a, Block& b)
{
    effect_block_detail::forEachMemberPair (a, b, [] (auto& x, auto& y) { bindBothWays (x, y); });
}

template <typename Block>
void unbindEffectBlockBothWays (Block& a, Block& b)
{
    effect_block_detail::forEachMemberPair (a, b, [] (auto& x, auto& y) { unbindBothWays (x, y); });
}
