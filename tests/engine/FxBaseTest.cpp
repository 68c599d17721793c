/*
 * Tests the parts an effect's bypass is made of, and then the bypass itself. Smoothers move a gain
 * towards its target one sample at a time, at a rate they share through a property. A relay holds
 * back parameter changes until it is drained. The bypass tests combine these on a StereoEq: a
 * switch set between blocks takes effect while later blocks are processed, so each check first
 * runs the blocks it needs.
 */
#include "EffectTestSupport.h"

#include <engine/FxBase.h>
#include <engine/StereoEq.h>

#include <gtest/gtest.h>

using namespace effects_test;

TEST (GainToDecibels, FloorAndKnownLevels)
{
    // The floor is -100 dB, which is 20 log10 of 0.00001. A gain of 0.000009 would give about
    // -100.9 and is held at the floor, as is 0, whose logarithm has no finite value.
    struct Case { float gain, dB; } cases[] = { { 0.0f, -100.0f }, { 0.000009f, -100.0f }, { 0.00001f, -100.0f }, { 1.0f, 0.0f }, { 0.5f, -6.0206f }, { 2.0f, 6.0206f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        EXPECT_NEAR (gainToDecibels (c.gain), c.dB, 1e-3);
    }
}

TEST (Smoother, CoefficientAndSettlingAt48k)
{
    LocalProperty<double> r { 48000.0 };
    FxDezipperControl ramp (&r, 1.0f);
    // 0.001041 is 1 - exp(-1/960), a time constant of 960 samples or 20 ms at 48 kHz.
    EXPECT_NEAR (ramp.coefficients().c0, 0.001041, 1e-6);
    EXPECT_FLOAT_EQ (ramp.coefficients().c0 + ramp.coefficients().c1, 1.0f);

    ramp.target.set (0.0f);
    int settledAt = -1;
    for (int i = 1; i <= 10000 && settledAt < 0; ++i)
    {
        ramp.step();
        if (i == 4800)
        {
            // 4800 samples are five time constants, and exp(-5) is 0.00674.
            EXPECT_LT (ramp.current, 0.0068f);
        }
        if (std::abs (ramp.current) <= 0.001f)
            settledAt = i;
    }
    // The distance falls to 0.001 after 960 * ln(1000), about 6632 steps. This is the same
    // threshold the bypass test uses for a finished ramp.
    EXPECT_NEAR (settledAt, 6632, 2);
}

TEST (Smoother, RateZeroStandsRampTimeZeroJumps)
{
    LocalProperty<double> zero { 0.0 };
    FxDezipperControl still (&zero, 1.0f);
    still.target.set (0.0f);
    float buffer[64];
    std::fill (std::begin (buffer), std::end (buffer), 1.0f);
    // At rate 0 the gain must stand at its start value: the ones in the buffer are multiplied by
    // 1, although the target is 0.
    still.process (buffer, buffer, 64);
    EXPECT_EQ (still.current, 1.0f);
    EXPECT_EQ (buffer[63], 1.0f);

    LocalProperty<double> r { 48000.0 };
    FxDezipperControl jump (&r, 0.0f);
    jump.rampTime = 0.0;
    // rampTime is a plain field, so the coefficients are derived again by hand after it changes.
    jump.updateCoefficients (48000.0);
    jump.target.set (0.5f);
    std::fill (std::begin (buffer), std::end (buffer), 1.0f);
    jump.process (buffer, buffer, 64);
    EXPECT_EQ (buffer[0], 0.5f);

    // settled: the constant cases scale, copy or zero without stepping
    jump.target.set (0.25f);
    // Works in place on the previous result: 0.5 from the first call times the new gain 0.25 gives
    // 0.125.
    jump.process (buffer, buffer, 64);
    EXPECT_EQ (buffer[10], 0.125f);
}

TEST (Smoother, SetSampleRateWritesTheSharedRate)
{
    LocalProperty<double> r { 48000.0 };
    FxDezipperControl ramp (&r, 0.0f);
    int announced = 0;
    r.changed.connect ([&] (double) { ++announced; });
    ramp.setSampleRate (48000.0);
    ramp.setSampleRate (44100.0);
    // The first call sets the value r already has and announces nothing; the second changes it and
    // is the one counted.
    EXPECT_EQ (announced, 1);
    EXPECT_EQ (r.value, 44100.0);
}

TEST (ParameterRelay, DeliversInitialThenOnlyTheLastOfSeveral)
{
    LocalProperty<float> source { 1.0f };
    ParameterRelay<float> relay (source);
    std::vector<float> got;
    relay.signal.connect ([&] (float v) { got.push_back (v); });

    // The first drain delivers the source's initial 1. The 2 is overwritten by 3 before the next
    // drain, and the last drain finds nothing pending.
    relay.drain();
    source.set (2.0f);
    source.set (3.0f);
    relay.drain();
    relay.drain();
    EXPECT_EQ (got, (std::vector<float> { 1.0f, 3.0f }));

    relay.signal.block();
    source.set (4.0f);
    relay.drain();
    EXPECT_EQ (got.size(), 2u);
}

TEST (FxBase, BypassParameterIsStrictlyAboveHalf)
{
    StereoEq eq;
    auto& bypass = *eq.getBypassParameter();
    EXPECT_EQ (bypass.getName (3), "Byp");
    // Exactly 0.5 still means not bypassed.
    bypass.setValue (0.5f);
    EXPECT_FALSE (eq.bypassed.value);
    bypass.setValue (0.51f);
    EXPECT_TRUE (eq.bypassed.value);
}

TEST (Bypassable, EverySwitchCostsACrossfadeAndTheLastSwitchWins)
{
    StereoEq eq;
    eq.prepareToPlay (rate, block);
    // A prepared effect starts out bypassed and fades in, which is why tests settle it before they
    // judge its sound.
    EXPECT_EQ (eq.audioBypassMode.load(), Bypassable::Bypassed);
    ASSERT_TRUE (settleTo (eq, Bypassable::Processing));

    // on -> off -> on inside one block: the ramp target ends where it began, yet one crossfade runs
    eq.bypassed.set (true);
    eq.bypassed.set (false);
    auto b = silence();
    run (eq, b);
    EXPECT_EQ (eq.bypassMode.value, Bypassable::Processing); // settled in that same block (ramp never left 0)

    eq.bypassed.set (true);
    run (eq, b);
    // One block of 480 samples is much shorter than the ramp, so the fade is still under way when
    // it ends.
    EXPECT_EQ (eq.bypassMode.value, Bypassable::Crossfading);
    eq.bypassed.set (false);
    EXPECT_TRUE (settleTo (eq, Bypassable::Processing));

    // The chain's switch leads to the same mode and the same ramp as the effect's own; the ramp
    // stands at 1 when bypassed and 0 when processing.
    eq.chainBypassed.set (true);
    EXPECT_TRUE (settleTo (eq, Bypassable::Bypassed));
    EXPECT_NEAR (eq.bypassRamp.current, 1.0f, 0.001f);
}
