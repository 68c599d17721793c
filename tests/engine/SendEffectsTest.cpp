/*
 * Tests the chain of send effects and the settings that drive it: order, preparation, switching,
 * and the skipping of effects that have rung out. Chain builds a SendEffects on its own parameters
 * and settings. Tests of the bypass state change a setting and then push blocks through, because a
 * processor reaches its new mode by a crossfade that advances with the blocks. Changes of a
 * setting or of the preparation are checked right after the set call.
 */
#include "EffectTestSupport.h"

#include <engine/SendEffects.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace effects_test;

namespace
{
struct Chain
{
    // The rate and block size are in place before the chain is built, so its processors are
    // prepared by the time this constructor ends.
    Chain()
    {
        params.sampleRate.set (rate);
        params.blockSize.set ((std::uint64_t) block);
        settings.resetToDefaults();
        chain = std::make_unique<SendEffects> (params, settings);
        chain->buildChain();
    }

    // Works on a copy, so a test can still compare the untouched input with the result.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& in)
    {
        auto b = in;
        chain->process (b, false);
        return b;
    }

    void blocks (int n)
    {
        for (int i = 0; i < n; ++i)
            process (silence());
    }

    AudioEngineParams params;
    VoiceEffectSettings settings;
    std::unique_ptr<SendEffects> chain;
};

// A processor in mid-crossfade is neither bypassed nor processing: both helpers answer false for
// it.
bool bypassed (FxBase& p) { return p.audioBypassMode.load() == Bypassable::Bypassed; }
bool processing (FxBase& p) { return p.audioBypassMode.load() == Bypassable::Processing; }
} // namespace

TEST (SendEffects, OrderAndPreparation)
{
    Chain c;
    const std::vector<FxBase*> expected { c.chain->gate.get(), c.chain->pitchShift.get(), c.chain->megaphone.get(), c.chain->voiceDisguise.get(),
                                          c.chain->robot.get(), c.chain->lowPass.get(), c.chain->echo.get(), c.chain->reverb.get() };
    EXPECT_EQ (std::vector<FxBase*> (c.chain->processors.begin(), c.chain->processors.end()), expected);
    // The echo line is one sample longer than the rate, so its length tells which rate was last
    // prepared: 48001 here, 44101 once 44100 takes effect.
    EXPECT_EQ (c.chain->echo->line().getNumSamples(), 48001);

    // a zero block size prepares nothing; the next change prepares all eight again
    c.params.blockSize.set (0);
    EXPECT_EQ (c.chain->echo->line().getNumSamples(), 48001);
    c.params.sampleRate.set (44100.0);
    EXPECT_EQ (c.chain->echo->line().getNumSamples(), 48001);
    c.params.blockSize.set (240);
    EXPECT_EQ (c.chain->echo->line().getNumSamples(), 44101);
    EXPECT_EQ (c.chain->reverb->getSampleRate(), 44100.0);
}

TEST (SendEffects, AllOffIsBitIdentical)
{
    // A new chain's gate starts switching on and is switched off by its first settings delivery: once
    // that crossfade has run, every processor is bypassed.
    Chain c;
    c.blocks (20);
    Noise noise;
    for (int k = 0; k < 100; ++k)
    {
        auto in = makeBlock (block, [&] (int, int) { return noise(); });
        ASSERT_TRUE (bitIdentical (c.process (in), in)) << k;
    }
    for (auto* p : c.chain->processors)
        EXPECT_TRUE (bypassed (*p)) << p->getName();
}

TEST (SendEffects, RobotBringsTheGateAndTheLowpass)
{
    Chain c;
    c.blocks (2);
    ASSERT_TRUE (bypassed (*c.chain->gate));

    c.settings.robot.enabled.set (true);
    // The gate setting follows within the set call, before a block runs; the processors' modes
    // need the blocks that come next.
    EXPECT_TRUE (c.chain->gateSettings.on.value);
    c.blocks (30);
    EXPECT_TRUE (processing (*c.chain->robot));
    EXPECT_TRUE (processing (*c.chain->lowPass));
    EXPECT_TRUE (processing (*c.chain->gate));
    EXPECT_TRUE (bypassed (*c.chain->echo));

    c.settings.robot.enabled.set (false);
    c.blocks (30);
    EXPECT_TRUE (bypassed (*c.chain->robot));
    EXPECT_TRUE (bypassed (*c.chain->lowPass));
    EXPECT_TRUE (bypassed (*c.chain->gate));
}

TEST (SendEffects, NoVoiceEffectTruthTable)
{
    Chain c;
    std::vector<bool> heard;
    c.chain->noVoiceEffect.changed.connect ([&] (bool v) { heard.push_back (v); });

    // Each value of bits is one combination of the six switches, and only the low four, the voice
    // effects, decide the flag. 48 is echo and reverb: 48 & 15 = 0, so true. 33 is pitch shift and
    // reverb: 33 & 15 = 1, so false.
    for (int bits = 0; bits < 64; ++bits)
    {
        auto& s = c.settings;
        // The switches change one after another, so in-between combinations occur: from 1 to 2 the
        // pitch shift goes off before the megaphone comes on. The announcements are therefore
        // checked for alternation, not for a count.
        s.pitchShift.enabled.set (bits & 1);
        s.megaphone.enabled.set (bits & 2);
        s.voiceDisguise.enabled.set (bits & 4);
        s.robot.enabled.set (bits & 8);
        s.echo.enabled.set (bits & 16);
        s.reverb.enabled.set (bits & 32);
        EXPECT_EQ (c.chain->noVoiceEffect.value, (bits & 15) == 0) << bits;
    }
    // announced only on a change
    ASSERT_FALSE (heard.empty());
    for (size_t i = 1; i < heard.size(); ++i)
        EXPECT_NE (heard[i], heard[i - 1]);
}

TEST (SendEffects, BypassAllCrossfadesOutAndBack)
{
    Chain c;
    c.settings.echo.enabled.set (true);
    c.settings.megaphone.enabled.set (true);
    c.blocks (30);
    ASSERT_TRUE (processing (*c.chain->echo));
    ASSERT_TRUE (processing (*c.chain->megaphone));

    c.chain->bypassAll.set (true);
    auto in = makeBlock (block, [] (int, int i) { return 0.3f * std::sin ((float) i * 0.05f); });
    c.process (in);
    // One block in, the megaphone is still fading, which shows that bypassAll does not cut it off.
    EXPECT_EQ (c.chain->megaphone->audioBypassMode.load(), Bypassable::Crossfading);
    c.blocks (30);
    for (auto* p : c.chain->processors)
        EXPECT_TRUE (bypassed (*p)) << p->getName();
    EXPECT_TRUE (bitIdentical (c.process (in), in));

    // The settings kept their switches during the bypass: echo and megaphone return without being
    // enabled again, and the reverb stays off.
    c.chain->bypassAll.set (false);
    c.blocks (30);
    EXPECT_TRUE (processing (*c.chain->echo));
    EXPECT_TRUE (processing (*c.chain->megaphone));
    EXPECT_TRUE (bypassed (*c.chain->reverb));
}

TEST (VoiceEffectSettings, ResetAnnouncesOnlyWhatDiffersAndBindingFollowsTheSlot)
{
    VoiceEffectSettings s;
    int announced = 0;
    s.echo.delay.changed.connect ([&] (float) { ++announced; });
    s.robot.enabled.changed.connect ([&] (bool) { ++announced; });
    s.gate.threshold.changed.connect ([&] (float) { ++announced; });

    s.echo.delay.set (0.9f);
    s.gate.threshold.set (std::numeric_limits<float>::quiet_NaN());
    // The set calls above were announced too, so the count starts again. The reset then announces
    // the echo delay and the threshold, as NaN compares unequal to the default, but not the
    // untouched robot switch.
    announced = 0;
    s.resetToDefaults();
    EXPECT_EQ (announced, 2);
    EXPECT_EQ (s.echo.delay.value, 0.165f);
    EXPECT_EQ (s.gate.threshold.value, -45.0f);
    announced = 0;
    s.resetToDefaults();
    EXPECT_EQ (announced, 0);

    PadEffectSlot slot;
    slot.echo.delay.set (0.5f);
    s.bindToSlot (slot);
    EXPECT_EQ (s.echo.delay.value, 0.165f); // present values are not copied

    slot.distortion.intensity.set (0.2f);
    slot.robot.mix.set (0.0f);
    slot.reverb.model.set (0.8f);
    slot.echo.decay.set (0.1f);
    slot.voiceDisguise.enabled.set (true);
    EXPECT_EQ (s.megaphone.intensity.value, 0.2f);
    EXPECT_EQ (s.robot.mix.value, 0.0f);
    EXPECT_EQ (s.reverb.model.value, 0.8f);
    EXPECT_EQ (s.echo.decay.value, 0.1f);
    EXPECT_TRUE (s.voiceDisguise.enabled.value);
}

// An effect rung out on silence is skipped, and the chain's output stays what the effects would have
// made (within -120 dB): through a burst, a long silence with a setting changed in it, and a burst again.
TEST (SendEffects, RungOutEffectsAreSkippedWithoutChangingTheOutput)
{
    // Both chains get the same settings and input, so their outputs can differ only through the
    // skipping.
    Chain skipping, reference;
    for (auto* c : { &skipping, &reference })
    {
        c->settings.echo.enabled.set (true);
        c->settings.reverb.enabled.set (true);
        c->settings.megaphone.enabled.set (true);
    }
    // The reference never skips: an infinite tail.
    for (auto* p : reference.chain->processors)
        p->tail.prepare (rate, std::numeric_limits<double>::infinity());

    Noise noise;
    float worst = 0.0f;
    auto step = [&] (bool sounding) {
        auto in = sounding ? makeBlock (block, [&] (int, int) { return noise(); }) : silence();
        const auto a = skipping.process (in), b = reference.process (in);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    };

    for (int k = 0; k < 50; ++k)
        step (true);
    for (int k = 0; k < 2000; ++k)
        step (false);
    auto& echo = *skipping.chain->echo;
    auto& reverb = *skipping.chain->reverb;
    // A silent count equal to the tail length marks an effect that has rung out. The count stops
    // there, so equality still holds after 2000 silent blocks.
    EXPECT_EQ (echo.tail.silentSamples(), echo.tail.tailLength());
    EXPECT_EQ (reverb.tail.silentSamples(), reverb.tail.tailLength());

    // A setting changed while skipped is taken at once, and its ramps run out before the next skip.
    for (auto* c : { &skipping, &reference })
        c->settings.echo.delay.set (0.2f);
    // The change has restarted the count, so one silent block leaves it short of the tail length
    // and the echo runs again.
    step (false);
    EXPECT_LT (echo.tail.silentSamples(), echo.tail.tailLength());
    for (int k = 0; k < 500; ++k)
        step (false);
    EXPECT_EQ (echo.tail.silentSamples(), echo.tail.tailLength());

    for (int k = 0; k < 50; ++k)
        step (true);
    EXPECT_EQ (reverb.tail.silentSamples(), 0);   // a sounding input: processed again
    for (int k = 0; k < 200; ++k)
        step (false);

    EXPECT_LE (worst, 1.0e-6f);
}
