#include "EffectTestSupport.h"

#include <engine/MonoEq.h>
#include <engine/StereoEq.h>
#include <engine/StereoLowpass.h>

#include <gtest/gtest.h>

using namespace effects_test;

TEST (BiquadDesigns, PublishedValuesToSixPlaces)
{
    struct Case
    {
        const char* name;
        void (*design) (float, float, float, BiquadCoefficients&) noexcept;
        float f0;
        double b0, b1, a1, a2;
    } cases[] = {
        { "low-pass 4 kHz", designLowPass, 4000.0f, 0.049490, 0.098980, -1.279629, 0.477589 },
        { "high-pass 140 Hz", designHighPass, 140.0f, 0.987125, -1.974250, -1.974084, 0.974416 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BiquadCoefficients k;
        c.design (48000.0f, c.f0, 0.7071f, k);
        EXPECT_NEAR (k.b0, c.b0, 5e-7);
        EXPECT_EQ (k.b2, k.b0);
        EXPECT_NEAR (k.b1, c.b1, 5e-7);
        EXPECT_NEAR (k.a1, c.a1, 5e-7);
        EXPECT_NEAR (k.a2, c.a2, 5e-7);
    }
}

TEST (Equaliser, IdentityUntilDesignedThenBypassSwapsInTheNextBlock)
{
    StereoEq eq;
    eq.prepareToPlay (rate, block);
    Noise noise;
    auto in = makeBlock (block, [&] (int, int) { return noise(); });

    // switched on, but the band still holds the identity: bit for bit
    for (int i = 0; i < 20; ++i)
    {
        auto b = in;
        run (eq, b);
        ASSERT_TRUE (bitIdentical (b, in));
    }
    EXPECT_EQ (eq.audioBypassMode.load(), Bypassable::Processing);

    designLowPass (48000.0f, 1000.0f, 0.7071f, eq.band().coefficients);
    auto filtered = in;
    run (eq, filtered);
    EXPECT_FALSE (bitIdentical (filtered, in));

    // bypass: identity from the first sample of the next block, states untouched
    const float y1 = eq.state (0).y1;
    eq.bypassed.set (true);
    auto b = in;
    run (eq, b);
    EXPECT_TRUE (bitIdentical (b, in));
    EXPECT_NE (eq.state (0).y1, y1); // crossfading still runs the (identity) sections
    ASSERT_TRUE (settleTo (eq, Bypassable::Bypassed));
    const float kept = eq.state (0).y1;
    b = in;
    run (eq, b);
    EXPECT_EQ (eq.state (0).y1, kept);

    // a band bypassed on its own stays on the identity when the equaliser comes back
    eq.band().bypassed.set (true);
    eq.bypassed.set (false);
    ASSERT_TRUE (settleTo (eq, Bypassable::Processing));
    b = in;
    run (eq, b);
    EXPECT_TRUE (bitIdentical (b, in));
}

TEST (Equaliser, LowpassDesignsItselfForEachRate)
{
    StereoLowpass lp;
    lp.prepareToPlay (44100.0, block);
    BiquadCoefficients expected;
    designLowPass (44100.0f, 4000.0f, 0.7071f, expected);
    EXPECT_EQ (lp.band().coefficients.b0, expected.b0);
    EXPECT_EQ (lp.band().coefficients.a1, expected.a1);

    MonoEq mono;
    mono.prepareToPlay (rate, block);
    EXPECT_EQ (mono.getTotalNumInputChannels(), 1);
    EXPECT_EQ (mono.states.size(), 1u);
}
