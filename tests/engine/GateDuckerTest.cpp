/*
 * Feeds constant levels to a gate and a ducker one sample at a time and compares the resulting
 * gain with values worked out from threshold, hysteresis, hold and decay at 48 kHz. Each test
 * prepares its processor, lets settleTo finish the switch-on and then feeds its levels in
 * sequence. The detector's state carries over from one feed to the next, so both the order of the
 * feeds and their sample counts matter.
 */
#include "EffectTestSupport.h"

#include <engine/GateStereoDspProcess.h>
#include <engine/StereoDucker.h>

#include <gtest/gtest.h>

using namespace effects_test;

namespace
{
/** Feeds a constant level, one sample at a time, and returns the gain applied to the last sample. */
float feedGate (GateStereoDspProcess& gate, float level, int samples)
{
    float gain = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        auto b = makeBlock (1, [&] (int, int) { return level; });
        run (gate, b);
        // Dividing by the level turns the output back into a gain, so the result has a meaning
        // only for a non-zero level. Calls with 0 just advance the detector and drop the return
        // value.
        gain = b.getSample (0, 0) / level;
    }
    return gain;
}

std::vector<float> feedDucker (StereoDucker& ducker, float level, int samples)
{
    std::vector<float> curve;
    for (int i = 0; i < samples; ++i)
    {
        auto b = makeBlock (1, [&] (int, int) { return level; });
        run (ducker, b);
        // Read from the ducker and not from the block, so the curve is defined for a silent key
        // too.
        curve.push_back (ducker.gains()[0]);
    }
    return curve;
}
} // namespace

// The detector's timeline, at sample precision, for the gate and the ducker.
TEST (GateTimeline, OpensHoldsAndCloses)
{
    // threshold -60 dB (0.001), attack 0.1 ms, hold and decay 50 ms (2400 samples), range 0 (-100 dB),
    // hysteresis 0.4 (-7.96 dB)
    GateSettings s;
    s.on.set (true);
    s.threshold.set (-60.0f);
    s.attack.set (0.1f);
    s.hold.set (50.0f);
    s.release.set (50.0f);
    s.range.set (0.0f);
    // Solves 1 + 7x = 7.96 dB for the control value: x = 6.96 / 7 = 0.994. The ducker's check
    // below fits the same scale, where 0.4 gives -3.8 dB.
    s.hysteresis.set ((-20.0f * std::log10 (0.4f) - 1.0f) / 7.0f);

    GateStereoDspProcess gate (s);
    gate.prepareToPlay (rate, block);
    ASSERT_TRUE (settleTo (gate, Bypassable::Processing));
    // 4800 samples cover the 2400 of hold and the 2400 of decay, so the gate is closed when
    // measuring starts.
    feedGate (gate, 0.0f, 4800);

    EXPECT_NEAR (gainToDecibels (feedGate (gate, 0.0009f, 2000)), -100.0f, 0.5f);
    EXPECT_NEAR (feedGate (gate, 0.0011f, 200), 1.0f, 1e-4f);
    // The lower level is 0.001 * 0.4 = 0.0004, so 0.00041 keeps an open gate open although it
    // could not open a closed one.
    EXPECT_NEAR (feedGate (gate, 0.00041f, 20000), 1.0f, 1e-4f);

    // below the lower level: open for the hold, then a linear fall over the decay
    EXPECT_NEAR (feedGate (gate, 0.00039f, 2395), 1.0f, 1e-4f);
    // 2395 samples of the hold are used up: 5 more end it, and 1200 are half of the 2400-sample
    // decay, hence 0.5. The next 1205 run 5 past the end, where the envelope must be exactly zero.
    feedGate (gate, 0.00039f, 5 + 1200);
    EXPECT_NEAR (gate.envelopeLevel(), 0.5f, 0.003f);
    feedGate (gate, 0.00039f, 1205);
    EXPECT_EQ (gate.envelopeLevel(), 0.0f);
}

TEST (GateTimeline, RangeSetsTheClosedAttenuation)
{
    struct Case { float range, dB; } cases[] = { { 0.0f, -100.0f }, { 50.0f, -50.0f }, { 100.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.range);
        GateSettings s;
        s.on.set (true);
        s.range.set (c.range);
        GateStereoDspProcess gate (s);
        gate.prepareToPlay (rate, block);
        ASSERT_TRUE (settleTo (gate, Bypassable::Processing));
        feedGate (gate, 0.0f, 4800);
        EXPECT_NEAR (gainToDecibels (feedGate (gate, 0.001f, 10)), c.dB, 0.05f);
    }
}

TEST (GateTimeline, BypassedGateRisesToUnityThenPassesUntouched)
{
    GateSettings s;
    s.on.set (true);
    GateStereoDspProcess gate (s);
    gate.prepareToPlay (rate, block);
    ASSERT_TRUE (settleTo (gate, Bypassable::Processing));

    s.on.set (false);
    // The first sample after switching off must still be attenuated; a jump straight to unity
    // would click.
    const float closed = feedGate (gate, 0.0001f, 1);
    EXPECT_LT (closed, 0.5f);
    EXPECT_NEAR (feedGate (gate, 0.0001f, 9600), 1.0f, 1e-4f);
    ASSERT_TRUE (settleTo (gate, Bypassable::Bypassed));
    Noise noise;
    auto in = makeBlock (block, [&] (int, int) { return noise(); });
    auto b = in;
    run (gate, b);
    EXPECT_TRUE (bitIdentical (b, in));
}

TEST (DuckerTimeline, AttackHoldAndLinearRelease)
{
    GateSettings s;
    StereoDucker ducker (s);
    ducker.setParameters (0.12f, 0.8f, 0.1f, 0.4f, 0.7f, 0.4f);
    ducker.prepareToPlay (rate, block);
    EXPECT_NEAR (ducker.thresholdControl.dB, -52.8f, 1e-3f);
    EXPECT_NEAR (ducker.attackControl.seconds, 0.1585f, 1e-4f);
    EXPECT_NEAR (ducker.holdControl.seconds, 0.0723f, 1e-4f);
    EXPECT_NEAR (ducker.decayControl.seconds, 0.2187f, 1e-4f);
    EXPECT_NEAR (ducker.rangeControl.dB, -30.0f, 1e-4f);
    EXPECT_NEAR (20.0f * std::log10 (ducker.hysteresisControl.ratio), -3.8f, 1e-3f);

    ASSERT_TRUE (settleTo (ducker, Bypassable::Processing));
    const auto quiet = feedDucker (ducker, 0.0f, 4800);
    EXPECT_NEAR (quiet.back(), 1.0f, 1e-6f);

    const float range = std::pow (10.0f, -1.5f);
    EXPECT_NEAR (feedDucker (ducker, 0.0022f, 2000).back(), 1.0f, 1e-6f); // below -52.8 dB: nothing

    // above the threshold: towards 0.0316 with a time constant of a fifth of 158.5 ms
    const auto attack = feedDucker (ducker, 0.0025f, 7608);
    // One time constant is 7608 / 5 = 1521 samples, where 63.2 % of the way is done: 1 - 0.632 *
    // 0.968 = 0.388. After five of them e^-5 = 0.7 % is left.
    const float fifth = 1.0f - std::exp (-1.0f);
    EXPECT_NEAR (attack[1521], 1.0f - fifth * (1.0f - range), 0.01f);
    EXPECT_NEAR (attack.back(), range + std::exp (-5.0f) * (1.0f - range), 0.005f);
    feedDucker (ducker, 0.0025f, 48000);

    // -55 dB is between the levels: still ducking; below -56.6 dB: hold 72.3 ms, then a linear rise
    EXPECT_NEAR (feedDucker (ducker, 0.00178f, 20000).back(), range, 1e-4f);
    const auto release = feedDucker (ducker, 0.0014f, 3470 + 10498 + 100);
    // The same 0.05 * 40^x curve as the controls: 0.1 gives 3470 samples of hold, 0.4 gives 10496
    // of decay.
    const int hold = (int) (0.05f * std::pow (40.0f, 0.1f) * 48000.0f);
    const int decay = (int) (0.05f * std::pow (40.0f, 0.4f) * 48000.0f);
    EXPECT_NEAR (release[(size_t) hold - 10], range, 1e-4f);
    EXPECT_GT (release[(size_t) hold + 10], range + 1e-4f);
    // Checking the half and the quarter point pins the straight line: 0.516 and 0.274.
    EXPECT_NEAR (release[(size_t) (hold + decay / 2)], 0.5f * (1.0f - range) + range, 0.003f);
    EXPECT_NEAR (release[(size_t) (hold + decay / 4)], 0.25f * (1.0f - range) + range, 0.003f);
    EXPECT_EQ (release[(size_t) (hold + decay + 20)], 1.0f);
}

TEST (DuckerTimeline, BypassWhileDuckingReturnsWithoutAStep)
{
    GateSettings s;
    StereoDucker ducker (s);
    ducker.setParameters (0.12f, 0.8f, 0.1f, 0.4f, 0.7f, 0.4f);
    ducker.prepareToPlay (rate, block);
    ASSERT_TRUE (settleTo (ducker, Bypassable::Processing));
    feedDucker (ducker, 0.01f, 48000);
    ASSERT_LT (ducker.gains()[0], 0.04f);

    ducker.bypassed.set (true);
    auto curve = feedDucker (ducker, 0.01f, 9600);
    float largestStep = 0.0f;
    for (size_t i = 1; i < curve.size(); ++i)
        largestStep = std::max (largestStep, std::abs (curve[i] - curve[i - 1]));
    EXPECT_LT (largestStep, 0.01f);
    EXPECT_EQ (ducker.audioBypassMode.load(), Bypassable::Bypassed);

    // A loud key after the bypass must leave no trace in the gain applied to other audio.
    auto side = makeBlock (block, [] (int, int) { return 0.5f; });
    run (ducker, side);
    Noise noise;
    auto in = makeBlock (block, [&] (int, int) { return noise(); });
    auto b = in;
    ducker.applyGain (b);
    EXPECT_TRUE (bitIdentical (b, in));
}
