// Counts operator new while the mixer's gain stages, strips, buses and mix-minus outputs process, with
// their settings changed between blocks (the message thread's part, not counted) so ramps keep running.
#include "AllocationCounter.h"

#include "../engine/MixerRig.h"

#include <engine/InPlaceMuteControl.h>
#include <engine/Mix.h>
#include <engine/MixMinusStereo.h>
#include <engine/SourceSelectControl.h>
#include <engine/StereoLevelControl.h>
#include <engine/StreamMix.h>
#include <platform/audio/RealtimeScope.h>

#include <gtest/gtest.h>

using namespace mixer_test;

namespace
{
constexpr int blocks = 10000;

// One stage under test, as a pair of callables. Building a std::function may allocate, but calling
// it does not by itself, so the wrapper adds nothing to the count.
struct Variant
{
    const char* name;
    std::function<void (int)> change;   // before block k, not counted
    std::function<void()> process;      // counted
};

long count (const Variant& v)
{
    long total = 0;
    for (int k = 0; k < blocks; ++k)
    {
        v.change (k);
        // Taken after change() has returned, so only process() and the realtime scope around it
        // lie between the two readings.
        const long start = allocationcounter::onThisThread();
        {
            const platform::audio::RealtimeScope realtime;   // as on the audio thread
            v.process();
        }
        total += allocationcounter::onThisThread() - start;
    }
    return total;
}
} // namespace

TEST (MixerStagesAllocation, EveryStageStripBusAndMixMinusVariantAllocatesNothing)
{
    MixerRig rig ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16 });
    Mix mix (rig.params, rig.scratchBuffer, rig.inputs);
    StreamMix stream (rig.params, rig.playbackMode, rig.padsBackChannel, rig.inputs);
    MixMinusStereo minus (rig.params, rig.silenceBuffer);
    MixMinusStereo chat (rig.params, rig.silenceBuffer);
    SourceSelectControl select (rig.params.sampleRate, 0.02);
    StereoLevelControl level (rig.params.sampleRate, 0.02);
    InPlaceMuteControl fade (rig.params.sampleRate, 0.02);

    for (auto& entry : rig.inputs)
        entry.second->subtractInMixMinus.set (true);
    minus.extraTypes = { ch (1), ch (2), ch (3), ch (4), ch (5), ch (6), ch (7) };

    // These buffers are made once, before counting. Variants that need an output share the same
    // one, so its content carries over from one variant to the next.
    auto a = constant (0.5f), b = constant (-0.25f), out = silent();
    // True once per period, halfway through it: a period of 20 gives blocks 10, 30, 50 and so on,
    // 500 times in 10,000 blocks. Block 0 never matches for the periods used here, so each variant
    // starts on the settings it finds.
    auto every = [] (int k, int period) { return k % period == period / 2; };

    // The callables capture the stages by reference, and a toggle flips whatever value it finds.
    // In the input strips variant, suspend is called at k = 35 with 35 < 70, which is true, and at
    // k = 105 with 105 < 70, which is false, so the strip is suspended and resumed in turn every
    // 70 blocks.
    const std::vector<Variant> variants {
        { "source select", [&] (int k) { if (every (k, 20)) select.activeInput.set (select.activeInput.value == 0 ? SourceSelectControl::secondInput : SourceSelectControl::firstInput); },
          [&] { select.select (a, b, out); } },
        { "level", [&] (int k) { if (every (k, 20)) level.level.set ((float) (k % 7) * 0.1f); if (every (k, 50)) level.mute.set (! level.mute.value); },
          [&] { level.process (out); } },
        { "fading mute", [&] (int k) { if (every (k, 20)) fade.mute.set (! fade.mute.value); }, [&] { fade.process (out); } },
        { "input strips", [&] (int k) { if (every (k, 30)) rig.input (3).mute.set (! rig.input (3).mute.value); if (every (k, 70)) rig.input (0).suspend (k % 140 < 70); },
          [&] { rig.processInputs(); } },
        { "mix", [&] (int k) {
              if (every (k, 20)) mix.getStrip (ch (2))->level.set ((float) (k % 5) * 0.2f);
              if (every (k, 40)) mix.getStrip (ch (9))->mute.set (! mix.getStrip (ch (9))->mute.value);
          },
          [&] { mix.process (block); } },
        { "stream mix", [&] (int k) {
              if (every (k, 30)) stream.getStrip (ch (7))->listen.set (! stream.getStrip (ch (7))->listen.value);
              if (every (k, 60)) rig.padsBackChannel.set (! rig.padsBackChannel.value);
              // Called at k = 22, where 22 < 45 picks beforeLevel, then at k = 67, where k % 90 is
              // 67 and picks afterLevel; the two alternate from there.
              if (every (k, 45)) stream.listenSource.set (k % 90 < 45 ? StereoChannelStrip::beforeLevel : StereoChannelStrip::afterLevel);
          },
          [&] { stream.process (block); } },
        { "mix-minus of a mix", [&] (int k) { if (every (k, 25)) minus.mute.set (! minus.mute.value); if (every (k, 20)) mix.getStrip (ch (0))->level.set ((float) (k % 3) * 0.3f); },
          [&] { minus.processMix (mix, ch (0), out, block); } },
        { "mix-minus of the stream", [&] (int k) { if (every (k, 25)) stream.getStrip (ch (0))->listen.set (! stream.getStrip (ch (0))->listen.value); },
          [&] { minus.processStream (stream, ch (0), out, block); } },
        { "chat mix-minus", [&] (int k) { if (every (k, 40)) chat.crossfade.set (! chat.crossfade.value); if (every (k, 25)) chat.mute.set (! chat.mute.value); },
          [&] { chat.processChat (mix.bus, stream.listenBus, mix.getStrip (ch (8))->outputBuffer, mix.getStrip (ch (8))->preMuteBuffer, out, block); } },
    };

    // The order of the list matters. The mix-minus variants do not run the mix or the stream
    // themselves: they work on the buses and strip buffers that the mix and stream mix variants
    // left behind, and those in turn come after the input strips have been processed. Moving a
    // mix-minus variant to the front would have it work on buffers not yet filled by those stages.
    for (const auto& v : variants)
    {
        // All variants share one expectation, so the name is what tells a failing one apart.
        SCOPED_TRACE (v.name);
        EXPECT_EQ (count (v), 0);
    }
}
