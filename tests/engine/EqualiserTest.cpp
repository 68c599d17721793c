/*
 * Checks the filter designs, then the sections that use them, then the equalisers built from those
 * sections. The designs are held against known numbers and the recursion against a plain reference
 * written in the test. The equaliser test is one long sequence: each step starts from the mode and
 * the filter history the previous one left, so its order matters. Comparisons are exact wherever a
 * bypass or an identity has to leave no trace.
 */
#include "EffectTestSupport.h"

#include <engine/BiquadState.h>
#include <engine/MonoEq.h>
#include <engine/StereoEq.h>
#include <engine/StereoLowpass.h>

#include <gtest/gtest.h>

#include <vector>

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
        // 5e-7 is half a unit in the sixth decimal place, the rounding error of the table's
        // values.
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

    // Written straight into the band between two blocks; the next block already filters with it.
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
    // settleTo ended on silence, so the noise block that follows would visibly move this history
    // if a bypassed equaliser still ran its sections.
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

// A section on the identity may take a short cut, but it must leave the same history as the full
// recursion, or the filter would click when it returns.
TEST (Equaliser, BypassedSectionLeavesTheHistoryOfTheFullRecursion)
{
    // Direct form I as written down, with whatever coefficients each stretch uses.
    struct Reference
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        void run (const BiquadCoefficients& k, const float* in, float* out, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                const float y = k.b0 * in[i] + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
                // The shift goes from old to new; with x1 overwritten first, x2 would receive the
                // current sample.
                x2 = x1;
                x1 = in[i];
                y2 = y1;
                y1 = y;
                out[i] = y;
            }
        }
    };

    // The history is two samples deep. A length of 1 must leave one old and one new sample in it,
    // 2 replaces it exactly, and a full block is the ordinary case.
    for (const int bypassedLength : { 1, 2, block })
    {
        SCOPED_TRACE (bypassedLength);
        EqBand band (nullptr);
        designHighPass (48000.0f, 140.0f, 0.7071f, band.coefficients);
        BiquadState section (&band);
        Reference reference;

        Noise noise;
        std::vector<float> in (block), ours (block), expected (block);
        const auto stretch = [&] (const BiquadCoefficients* k, int n) {
            for (auto& x : in)
                x = noise();
            // The section finds its coefficients through this pointer, so switching between filter
            // and identity is one assignment and leaves the history alone.
            band.active = k;
            section.process (in.data(), ours.data(), n);
            reference.run (*k, in.data(), expected.data(), n);
            // The match is exact, so the section's sums must round as the reference's do. A
            // failure leaves only this lambda; the later stretches still run.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (ours[(size_t) i], expected[(size_t) i]) << i;
        };

        stretch (&band.coefficients, block);
        stretch (&BiquadCoefficients::identity(), bypassedLength);
        // The stretch that shows a wrong history: its first two outputs still use samples from the
        // bypassed stretch.
        stretch (&band.coefficients, block);
    }
}

TEST (Equaliser, LowpassDesignsItselfForEachRate)
{
    StereoLowpass lp;
    lp.prepareToPlay (44100.0, block);
    BiquadCoefficients expected;
    designLowPass (44100.0f, 4000.0f, 0.7071f, expected);
    // Exact equality holds because the filter must have called the same design with the same rate,
    // here 44.1 kHz and not the usual 48.
    EXPECT_EQ (lp.band().coefficients.b0, expected.b0);
    EXPECT_EQ (lp.band().coefficients.a1, expected.a1);

    MonoEq mono;
    mono.prepareToPlay (rate, block);
    EXPECT_EQ (mono.getTotalNumInputChannels(), 1);
    EXPECT_EQ (mono.states.size(), 1u);
}
