/*
 * Pins the lookup tables and the audio behaviour of the megaphone, reverb and robot effects. The
 * table tests call the lookup functions directly with in-range, halfway, out-of-range and NaN
 * settings. The processor tests change a settings record, run a block so that the processor takes
 * the value over, and then read its state or output. Where two paths must agree, as with the
 * reverb tank's two forms, the comparison is exact, so a change in the order of floating-point
 * operations can fail a test.
 */
#include "EffectTestSupport.h"

#include <engine/CReverb.h>
#include <engine/MegaphoneAudioProcessor.h>
#include <engine/ReverbTank.h>
#include <engine/VocoderCarrier.h>
#include <engine/VocoderStereo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

using namespace effects_test;

TEST (Megaphone, ClipIndexByIntensity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected rows fit ten times the intensity minus one, cut to a whole number and held to 0
    // to 9: 0.75 gives 6.5 and so row 6. As a float, 0.7 lies just below its decimal value and
    // lands in row 5, while 0.8 lies just above and reaches row 7. Rounding or a change of
    // precision would move these edges.
    struct Case { float intensity; int row; } cases[] = {
        { 0.0f, 0 }, { 0.1f, 0 }, { 0.15f, 0 }, { 0.2f, 1 }, { 0.25f, 1 }, { 0.5f, 4 }, { 0.6f, 5 }, { 0.65f, 5 }, { 0.7f, 5 },
        { 0.75f, 6 }, { 0.8f, 7 }, { 0.9f, 7 }, { 0.95f, 8 }, { 1.0f, 9 },
        // outside the settings' range: the table's ends
        { 1.1f, 9 }, { 1.5f, 9 }, { 1e30f, 9 }, { -0.5f, 0 }, { -1e30f, 0 }, { nan, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.intensity);
        EXPECT_EQ (MegaphoneAudioProcessor::clipIndexFor (c.intensity), c.row);
    }
    EXPECT_EQ (MegaphoneAudioProcessor::upperClip[5], 0.5f);
    EXPECT_EQ (MegaphoneAudioProcessor::lowerClip[9], -0.15f);
}

TEST (Megaphone, IntensityBeforePrepareChangesNothingAfterwardsItDoes)
{
    PadDistortionParams s;
    s.enabled.set (true);
    MegaphoneAudioProcessor m (s);
    // Set before prepareToPlay, the value is not taken up: drive stays at its initial 3.0 and the
    // clip row at 0.
    m.parameter (1).setValue (0.9f);
    EXPECT_EQ (m.driveGain(), 3.0f);
    EXPECT_EQ (m.clipRow(), 0);

    m.prepareToPlay (rate, block);
    EXPECT_EQ (m.filters().size(), 4u);
    auto b = silence();
    run (m, b); // delivers the record's 0.7
    // The drive fits one plus the intensity: 0.7 gives 1.7 here, and 0 gives 1.0 below.
    EXPECT_FLOAT_EQ (m.driveGain(), 1.7f);
    EXPECT_EQ (m.clipRow(), 5);

    s.intensity.set (0.0f);
    run (m, b);
    EXPECT_EQ (m.driveGain(), 1.0f);
    EXPECT_EQ (m.clipRow(), 0);

    // re-preparing at another rate keeps the intensity's drive and clip row
    m.prepareToPlay (44100.0, block);
    // A drive of 3.0 here would mean that preparing again had thrown the intensity away and gone
    // back to the initial state.
    EXPECT_EQ (m.driveGain(), 1.0f);
    EXPECT_EQ (m.filters()[0].b0, m.filters()[2].b0);
}

TEST (Reverb, PlateDefaults)
{
    PadReverbParams s;
    s.enabled.set (true);
    auto r = std::make_unique<CReverb> (s);
    r->prepareToPlay (rate, block);
    auto b = silence();
    run (*r, b);

    // An exponent of -1.25 is -25 dB, a wet gain of about 0.056.
    EXPECT_NEAR (r->wetTarget(), std::pow (10.0f, -1.25f), 1e-6f);
    EXPECT_NEAR (r->parameter (2).getValue(), 0.666f, 0.001f);
    EXPECT_NEAR (r->parameter (3).getValue(), 0.333f, 0.001f);
    EXPECT_EQ (r->currentRow(), 3);
    EXPECT_FLOAT_EQ (r->currentDecay(), 0.6f);
    // every line falls 40 dB in 6.01 s
    const auto& line = r->tank (0).lines[0];
    // A fall of 40 dB is a factor of 0.01, shared over the passes a signal makes through the line
    // in 6.01 s. With 518 samples per pass the gain is 10 to the power -1036 / 288480, about
    // 0.992. Longer lines need a lower gain to fall at the same speed.
    EXPECT_NEAR (line.gain, std::pow (10.0, -2.0 * line.length / (6.01 * 48000.0)), 1e-6);
    // 443 * 1.17 is 518.31, cut to 518.
    EXPECT_EQ (line.length, (int) (443 * 1.17f));
}

TEST (Reverb, ModelRows)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows fit five times the model, rounded with halves going to the even number and held to
    // 0 to 4. So 0.1 gives 0.5 and row 0, but 0.3 gives 1.5 and row 2; rounding halves upwards
    // would break the first.
    struct Case { float model; int row; } cases[] = { { 0.0f, 0 }, { 0.1f, 0 }, { 0.2f, 1 }, { 0.3f, 2 }, { 0.4f, 2 }, { 0.6f, 3 }, { 0.8f, 4 }, { 0.9f, 4 }, { 1.2f, 4 }, { -1.0f, 0 }, { nan, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        EXPECT_EQ (reverbModelRow (c.model), c.row);
    }
}

TEST (Reverb, DryAtUnityWetOnTopAndWetZeroAddsNothing)
{
    PadReverbParams s;
    s.enabled.set (true);
    auto r = std::make_unique<CReverb> (s);
    r->prepareToPlay (rate, block);
    ASSERT_TRUE (settleTo (*r, Bypassable::Processing));

    auto in = makeBlock (block, [] (int c, int i) { return i == 0 ? (c == 0 ? 1.0f : -0.5f) : 0.0f; });
    auto b = in;
    run (*r, b);
    // Exact equality on the impulse's own sample shows that the dry path has unity gain and that
    // no wet signal arrives with it.
    EXPECT_EQ (b.getSample (0, 0), 1.0f);
    EXPECT_EQ (b.getSample (1, 0), -0.5f);
    float tail = 0.0f;
    for (int k = 0; k < 20; ++k)
    {
        auto t = silence();
        run (*r, t);
        tail = std::max (tail, t.getMagnitude (0, block));
    }
    EXPECT_GT (tail, 1e-4f);

    s.mix.set (0.0f);
    Noise noise;
    // The wet gain gets 50 blocks to die away, and only the last is compared. Bit identity then
    // needs a wet part of exactly zero, even though noise has been feeding the effect.
    for (int k = 0; k < 50; ++k)
    {
        in = makeBlock (block, [&] (int, int) { return noise(); });
        b = in;
        run (*r, b);
    }
    EXPECT_EQ (r->wetTarget(), 0.0f);
    EXPECT_TRUE (bitIdentical (b, in));
}

TEST (Reverb, TenModelChangesBackToTheFirstSoundTheSame)
{
    // Returns the right channel's impulse response at model 0.6 after the given number of model
    // changes. Each call builds its own reverb, so the two responses share no state.
    auto response = [] (int changes) {
        PadReverbParams s;
        s.enabled.set (true);
        auto r = std::make_unique<CReverb> (s);
        r->prepareToPlay (rate, block);
        for (int k = 0; k < changes; ++k)
        {
            // Alternates between rows 4 and 1, with a block run after each change so that the
            // processor sees every one of them.
            s.model.set (k % 2 == 0 ? 0.8f : 0.2f);
            auto b = silence();
            run (*r, b);
        }
        s.model.set (0.6f);
        settleTo (*r, Bypassable::Processing);
        // Silence lets the last change finish before the impulse is sent.
        for (int k = 0; k < 40; ++k)
        {
            auto b = silence();
            run (*r, b);
        }
        std::vector<float> out;
        for (int k = 0; k < 40; ++k)
        {
            auto b = makeBlock (block, [k] (int, int i) { return k == 0 && i == 0 ? 1.0f : 0.0f; });
            run (*r, b);
            out.insert (out.end(), b.getReadPointer (1), b.getReadPointer (1) + block);
        }
        return out;
    };

    const auto first = response (0);
    const auto after = response (10);
    ASSERT_EQ (first.size(), after.size());
    // Lines, gains or indices left over from another model would show up here as a difference,
    // since no tolerance is allowed.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ (first[i], after[i]) << i;
}

// The tank's block form is its per-sample form, bit for bit, for every model and block length, also
// where the 16-bit indices wrap round the shared memory.
TEST (Reverb, TankBlockFormIsThePerSampleForm)
{
    for (int row = 0; row < 5; ++row)
        for (int n : { 1, 7, 128, 480 })
        {
            SCOPED_TRACE (juce::String ("model ") + juce::String (row) + ", blocks of " + juce::String (n));
            // A tank holds only a pointer to its memory, so the caller owns the buffers and must
            // keep them alive while it runs. Each tank gets its own, or the two forms would
            // overwrite each other's samples.
            std::vector<float> memoryA (ReverbTank::memorySize, 0.0f), memoryB (ReverbTank::memorySize, 0.0f);
            ReverbTank a, b;
            a.memory = memoryA.data();
            b.memory = memoryB.data();
            for (auto* t : { &a, &b })
            {
                t->setUp (0, row, rate);
                t->setDecaySamples (2.0 * rate);
            }

            Noise noise;
            std::vector<float> in ((size_t) n), outA ((size_t) n), outB ((size_t) n);
            // A 16-bit index wraps after 65536 samples. The division rounds down, hence the extra
            // block: at 480 that makes 146 blocks, or 70080 samples.
            for (int k = 0; k < 70000 / n + 1; ++k)   // past one wrap of the indices
            {
                // Noise fills the tank for about the first 20000 samples; the silence after it
                // compares the decaying tail, where the output comes from the memory alone.
                for (auto& v : in)
                    v = k < 20000 / n ? noise() : 0.0f;
                for (int i = 0; i < n; ++i)
                    outA[(size_t) i] = a.process (in[(size_t) i]);
                b.processBlock (in.data(), outB.data(), n);
                ASSERT_EQ (0, std::memcmp (outA.data(), outB.data(), sizeof (float) * (size_t) n)) << k;
            }
            // Also compares what was written but has not yet reached the output, which the block
            // comparison cannot see.
            ASSERT_EQ (memoryA, memoryB);
        }
}

TEST (Robot, TypeToCarrierStep)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The steps fit three times the type, rounded with halves going to the even number and held to
    // 0 to 3, picking 4, 2, 1 or the second argument. So 1/6 gives 0.5 and step 4, while 0.5 gives
    // 1.5 and step 1. The 7 passed in comes back for types of 1 and above, and NaN falls to the
    // first step.
    struct Case { float type; int step; } cases[] = {
        { 0.0f, 4 }, { 1.0f / 3.0f, 2 }, { 2.0f / 3.0f, 1 }, { 1.0f / 6.0f, 4 }, { 0.5f, 1 }, { 1.0f, 7 }, { 2.0f, 7 }, { -1.0f, 4 }, { nan, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (Vocoder::carrierStepFor (c.type, 7), c.step);
    }
}

TEST (Robot, BothOutputsCarryTheSameRobotSignal)
{
    PadRobotParams s;
    s.enabled.set (true);
    VocoderStereo robot (s);
    robot.prepareToPlay (rate, block);
    EXPECT_NEAR (robot.envelopeWeight(), 0.003614f, 1e-6f);
    ASSERT_TRUE (settleTo (robot, Bypassable::Processing));
    // The same step that the lookup gives for a type of one third.
    EXPECT_EQ (robot.carrierStep(), 2);

    Noise noise;
    float level = 0.0f;
    for (int k = 0; k < 50; ++k)
    {
        auto b = makeBlock (block, [&] (int c, int) { return c == 0 ? noise() : 0.0f; });
        run (robot, b);
        ASSERT_EQ (std::memcmp (b.getReadPointer (0), b.getReadPointer (1), sizeof (float) * block), 0);
        level = std::max (level, b.getMagnitude (1, 0, block));
    }
    EXPECT_GT (level, 0.01f); // the right output follows a modulator that only the left input fed
}

TEST (Robot, CarrierTable)
{
    const float* t = VocoderCarrier::samples();
    // Exact values at the head catch a table that is shifted, rescaled or read from the wrong
    // place.
    const float head[] = { 0.533702f, 1.0f, 0.516316f, 0.416518f, 0.537304f, 0.249031f, 0.369721f, 0.21383f };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (t[i], head[i]) << i;

    const auto [lo, hi] = std::minmax_element (t, t + VocoderCarrier::length);
    EXPECT_EQ (hi - t, 1);
    EXPECT_EQ (*hi, 1.0f);
    EXPECT_NEAR (*lo, -0.56f, 0.01f);
    // The lowest value lies beyond the eight checked above, so the minimum and the mean cover the
    // rest of the table.
    EXPECT_GT (lo - t, 8);
    // The 0.0 start makes the sum run in double; an integer 0 would cut each partial sum to a
    // whole number. A mean near zero keeps a constant offset out of the carrier.
    const double mean = std::accumulate (t, t + VocoderCarrier::length, 0.0) / VocoderCarrier::length;
    EXPECT_NEAR (mean, 0.0, 1e-5);
}
