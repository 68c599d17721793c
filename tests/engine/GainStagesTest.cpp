// The mixer's gain ramps and switches at 48 kHz: crossfade timing, the steady paths' copy and gain
// rules with the buffers' silent flags, the fading mute's announced states, a clock of 0.
#include "MixerTestSupport.h"

#include <engine/DezipperControl.h>
#include <engine/InPlaceMuteControl.h>
#include <engine/SourceSelectControl.h>
#include <engine/StereoLevelControl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace mixer_test;

namespace
{
// One named check. It receives parameters of its own and builds the stages it needs from their
// sample rate.
struct StageCase
{
    const char* name;
    std::function<void (AudioEngineParams&)> check;
};

/** A buffer flagged silent whose samples are not zero: what a stage that honours the flag leaves alone. */
juce::AudioBuffer<float> flaggedSilentHolding (float v)
{
    juce::AudioBuffer<float> b (2, block);
    // The pointers have to be taken before clear(): JUCE drops the silent flag when it hands out
    // write pointers. Writing through the old pointers afterwards changes the samples and leaves
    // the flag set.
    auto* const* raw = b.getArrayOfWritePointers();
    b.clear();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            raw[c][i] = v;
    return b;
}

const std::vector<StageCase> stageCases {
    { "a 20 ms switch ends after 962 samples, then copies the second input bit for bit",
      [] (AudioEngineParams& p) {
          SourceSelectControl select (p.sampleRate, 0.02);
          // Buffers of one sample turn each select call into one ramp step, so the loop below
          // counts samples.
          const auto first = constant (1.0f, 1);
          const auto second = constant (-0.25f, 1);
          auto out = silent (1);
          select.activeInput.set (SourceSelectControl::secondInput);
          int samples = 0;
          // The limit ends the loop if the switch never settles; the count of 10000 then fails the
          // check below.
          while (select.switchState.load() == SourceSelectControl::crossfading && samples < 10000)
          {
              select.select (first, second, out);
              ++samples;
          }
          EXPECT_NEAR (samples, 962, 1);
          EXPECT_EQ (select.switchState.load(), SourceSelectControl::secondInput);
          // The ramp is the first input's share: 1 on the first input, falling towards 0 on the
          // second.
          EXPECT_LE (std::abs (select.ramp.current), 0.001f);

          // The channels carry 997 and 998 Hz, so a swapped or doubled channel would not match.
          const auto noise = stereo (block, [] (int c, int i) { return sine (997.0 + c, i); });
          auto copy = silent();
          select.select (constant (1.0f), noise, copy);
          EXPECT_TRUE (bitEqual (copy, noise));
      } },
    { "a 0.1 ms switch steps by 0.7096 per sample",
      [] (AudioEngineParams& p) {
          SourceSelectControl select (p.sampleRate, 0.0001);
          // With c1 at 0.2904 the remaining distance is 0.0021 after five steps and 0.0006 after
          // six, so such a switch ends within a handful of samples.
          EXPECT_NEAR (select.ramp.coefficients().c0, 0.7096f, 0.0001f);
          EXPECT_FLOAT_EQ (select.ramp.coefficients().c1, 1.0f - select.ramp.coefficients().c0);
      } },
    { "selecting into the buffer that is the chosen source changes nothing",
      [] (AudioEngineParams& p) {
          SourceSelectControl select (p.sampleRate, 0.02);
          auto own = constant (0.3f);
          // Source and output are the same buffer below, so the expected samples have to be saved
          // beforehand.
          const auto before = own;
          select.select (own, constant (0.9f), own);
          EXPECT_TRUE (bitEqual (own, before));
          EXPECT_FALSE (own.hasBeenCleared());
      } },
    { "a silent source zeroes an output that is not flagged silent",
      [] (AudioEngineParams& p) {
          SourceSelectControl select (p.sampleRate, 0.02);
          auto out = constant (0.7f);
          // A new selector stands on its first input, here the silent one; the 0.9 of the second
          // must not get through.
          select.select (silent(), constant (0.9f), out);
          EXPECT_EQ (peak (out), 0.0f);
      } },
    { "a silent source leaves an output already flagged silent untouched",
      [] (AudioEngineParams& p) {
          SourceSelectControl select (p.sampleRate, 0.02);
          auto out = flaggedSilentHolding (0.7f);
          select.select (silent(), constant (0.9f), out);
          // The 0.7 survives only if the stage trusts the flag and writes nothing. The last sample
          // of the second channel is checked, and read pointers leave the flag as it is.
          EXPECT_EQ (out.getReadPointer (1)[block - 1], 0.7f);
          EXPECT_TRUE (out.hasBeenCleared());
      } },
    { "a source that is not silent is copied and unflags the output",
      [] (AudioEngineParams& p) {
          SourceSelectControl select (p.sampleRate, 0.02);
          auto out = silent();
          const auto src = constant (0.4f);
          select.select (src, silent(), out);
          EXPECT_TRUE (bitEqual (out, src));
          // If the flag stayed set, later stages would take the copied samples for silence and
          // skip them.
          EXPECT_FALSE (out.hasBeenCleared());
      } },
    { "a level of 0.5 multiplies by exactly 0.5 once its ramp has ended; muted it clears each block",
      [] (AudioEngineParams& p) {
          StereoLevelControl stage (p.sampleRate, 0.02);
          stage.level.set (0.5f);
          const auto in = stereo (block, [] (int c, int i) { return sine (440.0 * (c + 1), i); });
          // Ten blocks are 100 ms, ample for a 20 ms ramp. The stage works in place, so each round
          // starts from a new copy of the input.
          for (int k = 0; k < 10; ++k)
          {
              auto b = in;
              stage.process (b);
          }
          // The exact comparison below holds only in the steady state; while the ramp still moves,
          // each sample has a slightly different gain.
          ASSERT_EQ (stage.levelState.load(), DezipperControl::steady);
          auto b = in;
          stage.process (b);
          for (int c = 0; c < 2; ++c)
              for (int i = 0; i < block; ++i)
                  ASSERT_EQ (b.getSample (c, i), in.getSample (c, i) * 0.5f);

          stage.mute.set (true);
          // Starts at 1 so that the check below fails unless a processed block has replaced it.
          float last = 1.0f;
          for (int k = 0; k < 10; ++k)
          {
              auto m = in;
              stage.process (m);
              last = peak (m);
          }
          EXPECT_LE (last, 0.001f);
          // In this state the stage clears the block rather than scaling it, so the silent flag is
          // set as well and stages further on can skip their work.
          ASSERT_EQ (stage.levelState.load(), DezipperControl::silent);
          auto cleared = in;
          stage.process (cleared);
          EXPECT_TRUE (cleared.hasBeenCleared());
          EXPECT_EQ (peak (cleared), 0.0f);
      } },
    { "the fading mute announces FadingOut, Off, FadingIn, On",
      [] (AudioEngineParams& p) {
          InPlaceMuteControl fade (p.sampleRate, 0.02);
          std::vector<MuteControl::State> seen;
          // Declared after fade and seen, so it is destroyed first: the connection is cut while
          // the signal and the vector it writes to still exist.
          sigslot::scoped_connection log = fade.state.changed.connect ([&] (MuteControl::State s) { seen.push_back (s); });
          auto runBlocks = [&] {
              for (int k = 0; k < 10; ++k)
              {
                  auto b = constant (1.0f);
                  fade.process (b);
              }
          };
          fade.mute.set (true);
          // The end states, Off and On, come only when the ramp has arrived, so enough blocks must
          // run before the next change of mute. Otherwise Off would be missing from the list.
          runBlocks();
          fade.mute.set (false);
          runBlocks();
          const std::vector<MuteControl::State> expected { MuteControl::FadingOut, MuteControl::Off,
                                                           MuteControl::FadingIn, MuteControl::On };
          EXPECT_EQ (seen, expected);
          EXPECT_EQ (fade.audioState.load(), MuteControl::On);
      } },
    { "a sample rate of 0 freezes every ramp until a rate arrives",
      [] (AudioEngineParams& p) {
          // Set before the stages are built, so their first coefficients are already derived from
          // a rate of 0.
          p.sampleRate.set (0.0);
          StereoLevelControl level (p.sampleRate, 0.02);
          SourceSelectControl select (p.sampleRate, 0.02);
          InPlaceMuteControl fade (p.sampleRate, 0.02);
          level.level.set (0.5f);
          select.activeInput.set (SourceSelectControl::secondInput);
          fade.mute.set (true);
          // 20 blocks would be 200 ms at 48 kHz, ten times the ramp time; a ramp that moved at all
          // would show it.
          for (int k = 0; k < 20; ++k)
          {
              auto a = constant (1.0f), b = constant (1.0f), out = silent();
              level.process (a);
              select.select (constant (1.0f), silent(), out);
              fade.process (b);
          }
          EXPECT_EQ (level.ramp.current, 1.0f);
          EXPECT_EQ (select.ramp.current, 1.0f);
          EXPECT_EQ (fade.ramp.current, 1.0f);
          // The request is announced even though the fade cannot advance; Off has to wait for the
          // ramp.
          EXPECT_EQ (fade.state.value, MuteControl::FadingOut);

          // Changing the shared property is enough to set the ramp moving again. The stage is
          // neither rebuilt nor given its target a second time.
          p.sampleRate.set (rate);
          auto a = constant (1.0f);
          level.process (a);
          EXPECT_LT (level.ramp.current, 1.0f);
      } },
};
} // namespace

TEST (GainStages, At48kHz)
{
    for (const auto& c : stageCases)
    {
        SCOPED_TRACE (c.name);
        // New parameters for each case, since a case may change the sample rate, as the last one
        // does.
        Params p;
        c.check (p.params);
    }
}

// The message thread retargets a selector at any moment, also just as the audio thread ends a
// crossfade: no retarget may be lost, or the selector stays on the wrong input for good. Each round
// switches to the second input and, after a random short while, back to the first; the selector must
// settle on the first every time.
TEST (GainStages, ASelectorFollowsEveryRetargetWhileItRenders)
{
    Params p;
    SourceSelectControl select (p.params.sampleRate, 0.0001);   // a crossfade of a few samples
    const auto first = constant (1.0f, 1);
    const auto second = constant (-1.0f, 1);

    std::atomic<bool> done { false };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&] {
        auto out = silent (1);
        while (! done.load())
        {
            select.select (first, second, out);
            // Counted after select has returned, so a higher count proves that a whole call is
            // over.
            blocks.fetch_add (1);
        }
    });

    std::mt19937 random (43);
    std::uniform_int_distribution<int> pause (0, 400);
    int lost = 0;
    for (int round = 0; round < 50000 && lost == 0; ++round)
    {
        select.activeInput.set (SourceSelectControl::secondInput);
        // A busy wait of 0 to 400 turns. The counter is atomic so that the empty loop is not
        // optimised away, and the spread lets the second retarget fall before, during or after the
        // short crossfade.
        for (std::atomic<int> k { pause (random) }; k.fetch_sub (1) > 0;)
        {
        }
        select.activeInput.set (SourceSelectControl::firstInput);

        // Settled as the next blocks see it: a block that ends its crossfade just as the target moves
        // puts the crossfade back before it returns, so a state is settled once two more blocks keep it.
        auto state = select.switchState.load();
        // The limit on the wait turns a selector that never settles into a failed test instead of
        // a hang.
        for (int wait = 0; wait < 1'000'000; ++wait)
        {
            if (state != SourceSelectControl::crossfading)
            {
                const auto seen = blocks.load();
                // Two more blocks are needed because the first to finish may have begun before the
                // state was read; the second began after it.
                while (blocks.load() < seen + 2)
                    std::this_thread::yield();
                if (select.switchState.load() == state)
                    break;
            }
            std::this_thread::yield();
            state = select.switchState.load();
        }
        // Counts the second input as lost, and also a crossfade that was still running when the
        // wait gave up. One loss ends the outer loop.
        lost += state != SourceSelectControl::firstInput ? 1 : 0;
    }
    // The thread must be stopped and joined before this scope ends: destroying a running
    // std::thread terminates the program, and the thread uses the buffers and counters above.
    done = true;
    audio.join();
    EXPECT_EQ (lost, 0);
}

// The settled stages' one-pass stereo gain and copy give what the framework's per-channel calls give,
// samples and silent flag alike: back-to-back channels, channels apart, flagged silent, gains 0, 1, 0.3.
TEST (GainStages, OnePassStereoMatchesTheFrameworkRules)
{
    std::mt19937 engine (5);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    auto noisy = [&] (juce::AudioBuffer<float>& b) {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, d (engine));
    };

    struct Layout
    {
        const char* name;
        bool apart;     // channels not back to back
        bool silent;    // flagged silent (holding zeros)
    };
    for (const auto& layout : { Layout { "back to back", false, false }, Layout { "apart", true, false },
                                Layout { "flagged silent", false, true } })
        for (float g : { 0.0f, 1.0f, 0.3f })
        {
            SCOPED_TRACE (juce::String (layout.name) + ", gain " + juce::String (g));
            // Two channels inside a wider block: apart, each channel has a gap after it.
            juce::AudioBuffer<float> storeA (4, block), storeB (4, block), srcStore (4, block);
            noisy (storeA);
            noisy (srcStore);
            // Both stores start with the same samples, so a difference later comes from the two
            // ways of processing them.
            storeB.makeCopyOf (storeA);
            auto view = [&] (juce::AudioBuffer<float>& store) {
                // Takes channels 0 and 2 for the layout with a gap, otherwise 0 and 1. The
                // returned buffer only refers to the store's memory and has a silent flag of its
                // own, so the store must outlive it.
                float* ch[2] = { store.getWritePointer (0), store.getWritePointer (layout.apart ? 2 : 1) };
                return juce::AudioBuffer<float> (ch, 2, block);
            };
            auto ours = view (storeA), theirs = view (storeB), src = view (srcStore);
            if (layout.silent)
                for (auto* b : { &ours, &theirs })
                    b->clear();

            DezipperControl::scaleStereo (ours, g);
            // The JUCE calls, made channel by channel, define the expected result, including what
            // a gain of 0 or 1 does to the silent flag.
            for (int c = 0; c < 2; ++c)
                theirs.applyGain (c, 0, block, g);
            EXPECT_EQ (ours.hasBeenCleared(), theirs.hasBeenCleared());
            // Compared as bytes, so even the sign of a zero has to agree.
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (0, std::memcmp (ours.getReadPointer (c), theirs.getReadPointer (c), sizeof (float) * (size_t) block));

            // Flags both destinations again, so the copy is tested from a known silent start
            // whatever the scaling did. JUCE keeps the flag when it copies with gain 0 into such a
            // buffer and drops it for 1 and 0.3.
            if (layout.silent)
                for (auto* b : { &ours, &theirs })
                    b->clear();
            DezipperControl::copyStereo (src, ours, block, g);
            for (int c = 0; c < 2; ++c)
                theirs.copyFrom (c, 0, src.getReadPointer (c), block, g);
            EXPECT_EQ (ours.hasBeenCleared(), theirs.hasBeenCleared());
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (0, std::memcmp (ours.getReadPointer (c), theirs.getReadPointer (c), sizeof (float) * (size_t) block));
        }
}
