// The mix-minus outputs: the slot rules of the mix and stream variants, the chat crossfade's timing,
// the fading mute, and the mute handed from the message thread while an audio thread processes.
#include "MixerRig.h"

#include <engine/Mix.h>
#include <engine/MixMinusStereo.h>
#include <engine/StreamMix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mixer_test;

namespace
{
// No rig in these tests creates an input of type 13, so excluding it matches no strip.
constexpr int noChannel = 13;

/** A Mix and a StreamMix over the rig's inputs, with a mix-minus output of each. */
struct MixMinusRig : MixerRig
{
    explicit MixMinusRig (std::initializer_list<int> types) : MixerRig (types) {}

    // The order is fixed: inputs feed the mixes, and each mix-minus output subtracts from a bus of
    // the same block. Run earlier, it would work on the previous block's audio.
    void run (int k = 1)
    {
        for (int j = 0; j < k; ++j)
        {
            processInputs();
            mix.process (block);
            stream.process (block);
            minus.processMix (mix, ch (excluded), output, block);
            listenMinus.processStream (stream, ch (excluded), listenOutput, block);
        }
    }

    // The base class is constructed first, so params, inputs and the shared buffers exist when
    // these members take them.
    Mix mix { params, scratchBuffer, inputs };
    StreamMix stream { params, playbackMode, padsBackChannel, inputs };
    MixMinusStereo minus { params, silenceBuffer };
    MixMinusStereo listenMinus { params, silenceBuffer };
    int excluded = noChannel;
    juce::AudioBuffer<float> output { 2, block };
    juce::AudioBuffer<float> listenOutput { 2, block };
};

struct MinusCase
{
    const char* name;
    std::function<void()> check;
};

const std::vector<MinusCase> minusCases {
    { "with no excluded channel and no extra types the output is the bus",
      [] {
          MixMinusRig r ({ 0, 1, 9 });
          // The flag alone subtracts nothing: a channel must also be named as excluded or as an
          // extra type, and here none is.
          for (auto& entry : r.inputs)
              entry.second->subtractInMixMinus.set (true);
          r.run (8);   // the empty slots' stages have faded to their silent states
          EXPECT_TRUE (r.minus.sum.hasBeenCleared());
          EXPECT_TRUE (bitEqual (r.output, r.mix.bus));
      } },
    { "a muted strip is neither in the mix nor subtracted",
      [] {
          MixMinusRig r ({ 1, 2 });
          r.input (1).subtractInMixMinus.set (true);
          r.excluded = 1;
          r.mix.getStrip (ch (1))->mute.set (true);
          r.run (8);
          // If the muted strip were still subtracted, its signal would appear inverted in the
          // output and this difference would be large.
          EXPECT_LT (maxDifference (r.output, r.mix.getStrip (ch (2))->outputBuffer), 1e-6f);
      } },
    { "only the first six extra types are subtracted",
      [] {
          MixMinusRig r ({ 0, 1, 2, 3, 4, 5, 6, 7 });
          for (auto& entry : r.inputs)
              entry.second->subtractInMixMinus.set (true);
          r.excluded = 0;
          // The bus holds types 0 to 7. Excluding 0 and taking the first six extras, 1 to 6,
          // leaves exactly 7, the seventh entry.
          r.minus.extraTypes = { ch (1), ch (2), ch (3), ch (4), ch (5), ch (6), ch (7) };
          r.run (4);
          EXPECT_LT (maxDifference (r.output, r.mix.getStrip (ch (7))->outputBuffer), 1e-6f);
          // Rules out a trivial pass in which both sides are silent.
          EXPECT_GT (peak (r.output), 0.05f);
      } },
    { "the stream variant subtracts a listened excluded channel even when muted, and nothing unlistened",
      [] {
          MixMinusRig r ({ 1, 2 });
          for (auto& entry : r.inputs)
              entry.second->subtractInMixMinus.set (true);
          auto& one = *r.stream.getStrip (ch (1));
          one.listen.set (true);
          one.mute.set (true);
          r.excluded = 1;
          r.run (8);
          // Shows that the muted channel really is in the listen bus; without this a silent bus
          // would satisfy the next check. A failed ASSERT returns from this lambda only, so later
          // cases still run.
          ASSERT_GT (peak (r.stream.listenBus), 0.05f);
          EXPECT_LT (peak (r.listenOutput), 1e-6f);

          r.excluded = 2;   // not listened: left in
          // A single block suffices: the subtraction of channel 1 has to stop at once, because any
          // remainder would break bit equality.
          r.run (1);
          EXPECT_TRUE (bitEqual (r.listenOutput, r.stream.listenBus));
      } },
    { "muting fades the output over about 20 ms, then clears it every block",
      [] {
          MixMinusRig r ({ 1 });
          std::vector<MuteControl::State> seen;
          sigslot::scoped_connection log = r.minus.fadeMute.state.changed.connect ([&] (MuteControl::State s) { seen.push_back (s); });
          r.run (2);
          r.minus.mute.set (true);
          r.run (4);   // 960 samples
          EXPECT_GT (peak (r.output), 0.0f);
          r.run (1);
          EXPECT_LE (peak (r.output), 0.0011f * peak (r.mix.bus));   // the block's first sample, at 961
          r.run (1);
          EXPECT_TRUE (r.output.hasBeenCleared());
          // The exact sequence also shows that each state is announced once, however many blocks
          // the fade spans.
          EXPECT_EQ (seen, (std::vector<MuteControl::State> { MuteControl::FadingOut, MuteControl::Off }));
      } },
    { "a block size of 0 leaves the buffers as they are",
      [] {
          MixMinusRig r ({ 1 });
          r.params.blockSize.set (0);
          // Unlike the buses of the mixes, which shrink to nothing, these buffers keep their
          // previous length.
          EXPECT_EQ (r.minus.sum.getNumSamples(), block);
          EXPECT_EQ (r.minus.records[6]->buffer.getNumSamples(), block);
      } },
};

/** Chat-variant sources as constants: chat bus 1.0, listen bus 0.5, chat strip 0.2, its pre-mute 0.1. */
struct ChatSources
{
    juce::AudioBuffer<float> chatBus = constant (1.0f), listenBus = constant (0.5f);
    juce::AudioBuffer<float> chatOutput = constant (0.2f), chatPreMute = constant (0.1f);
    juce::AudioBuffer<float> output { 2, block };

    void run (MixMinusStereo& m) { m.processChat (chatBus, listenBus, chatOutput, chatPreMute, output, block); }
};

/** Samples until the chat output is within 0.1 % of `to` having started at `from`. */
int samplesToReach (MixMinusStereo& m, ChatSources& s, float from, float to)
{
    // Counts from 1, so a hit at k = 27, i = 151 returns 27 * 240 + 151 + 1 = 6632. The crossfade
    // state lives in m, so call this right after changing the target. After 100 blocks without a
    // hit, -1 makes the caller's comparison fail.
    for (int k = 0; k < 100; ++k)
    {
        s.run (m);
        for (int i = 0; i < block; ++i)
            if (std::abs (s.output.getSample (1, i) - to) <= 0.001f * std::abs (from - to))
                return k * block + i + 1;
    }
    return -1;
}
} // namespace

TEST (MixMinusStereo, EdgeCases)
{
    for (const auto& c : minusCases)
    {
        SCOPED_TRACE (c.name);
        c.check();
    }
}

TEST (MixMinusStereo, ChatCrossfadeTakesAbout138Milliseconds)
{
    Params p;
    juce::AudioBuffer<float> silence = silent();
    MixMinusStereo chat (p.params, silence);
    ChatSources s;
    s.run (chat);
    // 1.0 - 0.2 = 0.8 from the very first sample, so a new object starts settled instead of fading
    // in.
    EXPECT_FLOAT_EQ (s.output.getSample (0, 0), 0.8f);   // chat mix minus chat

    chat.crossfade.set (true);
    // The target is 0.5 - 0.1 = 0.4, taking the pre-mute chat signal. The count fits an
    // exponential approach with a 20 ms time constant: closing to 0.1 % takes ln 1000 = 6.908
    // times 960 samples, about 6632.
    EXPECT_NEAR (samplesToReach (chat, s, 0.8f, 0.4f), 6632, 2);   // listen bus minus chat
    chat.crossfade.set (false);
    // The first fade stopped within 0.0004 of 0.4 rather than on it, which moves this count by
    // about one sample; the tolerance of 2 covers that.
    EXPECT_NEAR (samplesToReach (chat, s, 0.4f, 0.8f), 6632, 2);
}

TEST (MixMinusStereo, MuteToggledFromTheMessageThreadSettlesToTheLastValue)
{
    Params p;
    juce::AudioBuffer<float> silence = silent();
    MixMinusStereo chat (p.params, silence);
    ChatSources s;

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&] {
        while (running.load())
        {
            s.run (chat);
            blocks.fetch_add (1);
        }
    });

    for (int i = 0; i < 10000; ++i)
    {
        // mute.value is read and set on this thread only. An even number of toggles restores the
        // initial unmuted value, so the final set (true) is a real change.
        chat.mute.set (! chat.mute.value);
        if (i % 64 == 0)
            std::this_thread::yield();
    }
    chat.mute.set (true);

    // Long enough for the last value to be drained and its fade to end.
    const long seen = blocks.load();
    // Waits on processed blocks instead of time, so a slow machine can't end it early. Twenty
    // blocks are 4800 samples, five times the fade.
    while (blocks.load() < seen + 20)
        std::this_thread::yield();
    running.store (false);
    // After the join this thread alone uses chat and s, so the fade's state can be read and
    // further blocks run here.
    audio.join();

    EXPECT_EQ (chat.fadeMute.state.value, MuteControl::Off);
    EXPECT_EQ (chat.fadeMute.ramp.target.value, 0.0f);
    s.run (chat);
    EXPECT_TRUE (s.output.hasBeenCleared());

    chat.mute.set (false);
    // Ten blocks are 2400 samples, or 50 ms, enough for the 20 ms fade-in to finish.
    for (int k = 0; k < 10; ++k)
        s.run (chat);
    EXPECT_EQ (chat.fadeMute.state.value, MuteControl::On);
    EXPECT_NEAR (s.output.getSample (0, 0), 0.8f, 1e-3f);
}
