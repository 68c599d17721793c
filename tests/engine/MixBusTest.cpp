// A mix's strips (send level, mute, listen contributions by kind and back channel) and the buses' sums,
// the stream mix's voice-free output and back-channel flag, and their sizing with the block size.
#include "MixerRig.h"

#include <engine/Mix.h>
#include <engine/StreamMix.h>

#include <gtest/gtest.h>

using namespace mixer_test;

namespace
{
/** One strip of kind `kind` on input type 1 with a bus's two properties, and a listen target. */
struct StripRig : MixerRig
{
    explicit StripRig (int kind = 0)
        : MixerRig ({ 1 }), strip (params, listenSource, busBackChannel, kind, input (1))
    {
        listenTarget.clear();
    }

    /** Runs k blocks; the listen target is cleared before each, as the stream mix clears its listen bus. */
    void run (int k = 1)
    {
        // A block is 240 samples, so the frequent run (8) covers 1920 samples, or 40 ms, twice the
        // 20 ms a fade takes. Checks after it see settled gains.
        for (int j = 0; j < k; ++j)
        {
            processInputs();
            listenTarget.clear();
            strip.render (listenTarget);
        }
    }

    const juce::AudioBuffer<float>& in() { return input (1).outputBuffer; }

    // Both properties are declared before strip because members are initialised in declaration
    // order and strip's constructor takes them. Setting them later still steers the strip.
    LocalProperty<StereoChannelStrip::ListenSource> listenSource { StereoChannelStrip::afterLevel };
    LocalProperty<bool> busBackChannel { false };
    StereoChannelStrip strip;
    juce::AudioBuffer<float> listenTarget { 2, block };
};

// Gain estimated from the two peaks of the same block. `in` must carry signal: 0 / 0 is a NaN,
// which fails the comparisons made with it.
float ratio (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
{
    return peak (out) / peak (in);
}

// Each check builds its own rig, so no case depends on the one before it and they may be
// reordered.
struct BusCase
{
    const char* name;
    std::function<void()> check;
};

const std::vector<BusCase> busCases {
    { "a new strip passes its source at unity until level is first set; its listen part is silent",
      [] {
          StripRig r;
          r.run();
          EXPECT_EQ (r.strip.level.value, 0.0f);
          EXPECT_TRUE (bitEqual (r.strip.outputBuffer, r.in()));
          // hasBeenCleared reads a flag that juce drops as soon as a write pointer is taken, so
          // this asks for more than zero samples: render must not have written to the target.
          EXPECT_TRUE (r.listenTarget.hasBeenCleared());
      } },
    { "a level of 0.0005 fades to silence; then preMuteBuffer is cleared and outputBuffer zeroed",
      [] {
          StripRig r;
          r.strip.level.set (0.0005f);
          r.run (8);
          EXPECT_TRUE (r.strip.preMuteBuffer.hasBeenCleared());
          // Only zero samples are required here, whereas preMuteBuffer must also carry the cleared
          // flag.
          EXPECT_EQ (peak (r.strip.outputBuffer), 0.0f);
      } },
    { "mute fades the output over about 20 ms while preMuteBuffer keeps the levelled signal",
      [] {
          StripRig r;
          r.strip.level.set (0.5f);
          r.run (8);
          r.strip.mute.set (true);
          r.run (3);
          EXPECT_GT (peak (r.strip.outputBuffer), 0.0001f);   // 720 samples in: still fading
          // Five blocks make 1200 samples, past the 960 of the fade. The cleared flag is asked for
          // one block later, when the whole block lies after the fade.
          r.run (2);
          EXPECT_LE (ratio (r.strip.outputBuffer, r.in()), 0.001f);
          r.run();
          EXPECT_TRUE (r.strip.outputBuffer.hasBeenCleared());
          EXPECT_NEAR (ratio (r.strip.preMuteBuffer, r.in()), 0.5f, 1e-4f);
      } },
    { "a listened strip contributes by kind; kind 0 leaves the listen sum while the bus's back channel holds",
      [] {
          struct Row
          {
              int kind;
              bool busFlag;
              bool contributes;
          };
          for (const auto& row : { Row { 0, false, true }, Row { 0, true, false }, Row { 1, false, true },
                                   Row { 1, true, true }, Row { 2, false, true }, Row { 2, true, true } })
          {
              SCOPED_TRACE (testing::Message() << "kind " << row.kind << ", bus flag " << row.busFlag);
              StripRig r (row.kind);
              r.busBackChannel.set (row.busFlag);
              r.strip.listen.set (true);
              r.run (8);
              EXPECT_NEAR (ratio (r.listenTarget, r.in()), row.contributes ? 1.0f : 0.0f, 1e-4f);
              // Flipping the flag on a running strip checks that it can leave and rejoin the sum.
              // Row { 0, false, true } starts at 1 and drops to 0, row { 0, true, false } does the
              // reverse, and kinds 1 and 2 stay at 1 throughout.
              r.busBackChannel.set (! row.busFlag);
              r.run (8);
              EXPECT_NEAR (ratio (r.listenTarget, r.in()), row.kind == 0 && ! row.busFlag ? 0.0f : 1.0f, 1e-4f);
          }
      } },
    { "backChannel holds only for a strip of kind 1 or 2 that is muted and listened",
      [] {
          for (int kind : { 0, 1, 2 })
              for (bool muted : { false, true })
                  for (bool listened : { false, true })
                  {
                      SCOPED_TRACE (testing::Message() << kind << muted << listened);
                      StripRig r (kind);
                      r.strip.mute.set (muted);
                      r.strip.listen.set (listened);
                      // No block is rendered: the property has to follow the two set calls by
                      // themselves. Of the twelve combinations two expect true, kinds 1 and 2 with
                      // both flags set.
                      EXPECT_EQ (r.strip.backChannel.value, kind != 0 && muted && listened);
                  }
      } },
    { "listenSource 1 listens before the send level, 0 after it",
      [] {
          for (auto source : { StereoChannelStrip::afterLevel, StereoChannelStrip::beforeLevel })
          {
              SCOPED_TRACE (source);
              StripRig r;
              r.listenSource.set (source);
              r.strip.level.set (0.25f);
              r.strip.listen.set (true);
              r.run (8);
              EXPECT_NEAR (ratio (r.listenTarget, r.in()), source == StereoChannelStrip::beforeLevel ? 1.0f : 0.25f, 1e-4f);
          }
      } },
    { "a bus whose strips are all silent ends the block silent",
      [] {
          MixerRig r ({ 0, 1, 7, 16 });
          Mix mix (r.params, r.scratchBuffer, r.inputs);
          for (auto& entry : mix.strips)
              entry.second->mute.set (true);
          for (int k = 0; k < 8; ++k)
          {
              r.processInputs();
              mix.process (block);
          }
          EXPECT_TRUE (mix.bus.hasBeenCleared());

          // One block is enough after unmuting, because a strip that leaves silence writes to the
          // bus at once, at whatever gain it has reached.
          mix.getStrip (ch (7))->mute.set (false);
          r.processInputs();
          mix.process (block);
          EXPECT_FALSE (mix.bus.hasBeenCleared());
      } },
    { "a mix sums its strips",
      [] {
          MixerRig r ({ 0, 9 });
          Mix mix (r.params, r.scratchBuffer, r.inputs);
          mix.getStrip (ch (0))->level.set (0.5f);
          for (int k = 0; k < 8; ++k)
          {
              r.processInputs();
              mix.process (block);
          }
          // Starts as a deep copy of input 9, whose strip had no level set and so passes at unity.
          // Half of input 0 is then added, as its strip's level of 0.5 demands.
          auto expected = r.input (9).outputBuffer;
          for (int c = 0; c < 2; ++c)
              expected.addFrom (c, 0, r.input (0).outputBuffer, c, 0, block, 0.5f);
          EXPECT_LT (maxDifference (mix.bus, expected), 1e-5f);
      } },
    { "the pads' back channel moves streamOutput to the voice-free channels within 20 ms, and back",
      [] {
          MixerRig r ({ 0, 3, 7, 8, 9, 12, 16 });
          StreamMix stream (r.params, r.playbackMode, r.padsBackChannel, r.inputs);
          auto runBlocks = [&] (int k) {
              for (int j = 0; j < k; ++j)
              {
                  r.processInputs();
                  stream.process (block);
              }
          };
          runBlocks (2);
          EXPECT_TRUE (bitEqual (stream.streamOutput, stream.bus));

          r.padsBackChannel.set (true);
          runBlocks (5);   // 1200 samples
          EXPECT_EQ (stream.outputSelect.switchState.load(), SourceSelectControl::secondInput);
          // The switch has ended by now, but bit equality needs a block rendered wholly from the
          // second input.
          runBlocks (1);
          EXPECT_TRUE (bitEqual (stream.streamOutput, stream.voiceFreeSum));
          auto expected = silent();
          // Inputs 0, 3 and 8 of the rig are the ones left out. The order of the additions matters
          // for bitEqual, since float sums can round differently in another order.
          for (int t : { 7, 9, 12, 16 })
              for (int c = 0; c < 2; ++c)
                  expected.addFrom (c, 0, r.input (t).outputBuffer, c, 0, block);
          EXPECT_TRUE (bitEqual (stream.voiceFreeSum, expected));

          r.padsBackChannel.set (false);
          runBlocks (6);
          EXPECT_TRUE (bitEqual (stream.streamOutput, stream.bus));
      } },
    { "the stream mix's backChannel needs a muted, listened kind-1 and kind-2 strip, never in playback",
      [] {
          MixerRig r ({ 0, 1, 7, 8 });
          StreamMix stream (r.params, r.playbackMode, r.padsBackChannel, r.inputs);
          int announcements = 0;
          // Declared after stream and announcements, so it disconnects before either is destroyed.
          sigslot::scoped_connection count = stream.backChannel.changed.connect ([&] (bool) { ++announcements; });
          for (int t : { 0, 7 })
          {
              stream.getStrip (ch (t))->mute.set (true);
              stream.getStrip (ch (t))->listen.set (true);
          }
          EXPECT_TRUE (stream.backChannel.value);
          EXPECT_TRUE (stream.anyListen.value);

          // The strip changes above have already announced an unspecified number of times, so only
          // the difference is checked.
          const int before = announcements;
          r.playbackMode.set (true);
          EXPECT_FALSE (stream.backChannel.value);
          r.playbackMode.set (false);
          r.playbackMode.set (true);
          EXPECT_EQ (announcements, before + 3);   // announced on every refresh, changed or not

          r.playbackMode.set (false);
          stream.getStrip (ch (7))->mute.set (false);
          EXPECT_FALSE (stream.backChannel.value);
          // Strip 8 takes over from the unmuted strip 7, so one muted and listened strip of that
          // kind is enough. Strip 0 supplies the other kind, which is why ending its listening
          // clears the flag at the end.
          stream.getStrip (ch (8))->mute.set (true);
          stream.getStrip (ch (8))->listen.set (true);
          EXPECT_TRUE (stream.backChannel.value);
          stream.getStrip (ch (1))->listen.set (true);   // kind 0 adds nothing
          stream.getStrip (ch (0))->listen.set (false);
          EXPECT_FALSE (stream.backChannel.value);
      } },
    { "a block size of 0 releases the stream mix's extra buffers and empties every bus; n rebuilds them",
      [] {
          MixerRig r ({ 0, 8, 9 });
          StreamMix stream (r.params, r.playbackMode, r.padsBackChannel, r.inputs);
          Mix mix (r.params, r.scratchBuffer, r.inputs);
          // Buffers are resized inside set itself; no block is processed between the change and
          // the checks.
          r.params.blockSize.set (0);
          for (auto* b : { &stream.listenBus, &stream.voiceFreeSum, &stream.streamOutput,
                           &stream.getStrip (ch (9))->outputBuffer, &mix.getStrip (ch (0))->preMuteBuffer })
              EXPECT_EQ (b->getNumChannels(), 0);
          // Here the two channels remain, while the buffers checked above drop to none. Code that
          // tests for an empty bus must therefore look at its length.
          EXPECT_EQ (stream.bus.getNumChannels(), 2);
          EXPECT_EQ (mix.bus.getNumSamples(), 0);

          // 480 is twice the rig's initial block, so a buffer restored to its old length of 240
          // would be caught.
          r.params.blockSize.set (480);
          for (auto* b : { &stream.listenBus, &stream.voiceFreeSum, &stream.streamOutput, &stream.bus, &mix.bus,
                           &stream.getStrip (ch (9))->outputBuffer, &mix.getStrip (ch (0))->preMuteBuffer })
          {
              EXPECT_EQ (b->getNumChannels(), 2);
              EXPECT_EQ (b->getNumSamples(), 480);
          }
      } },
};
} // namespace

TEST (StripsAndBuses, EdgeCases)
{
    for (const auto& c : busCases)
    {
        SCOPED_TRACE (c.name);
        c.check();
    }
}
