/*
 * Checks what the limiter does to stereo buffers at 48 kHz: the level it lets out, its fixed
 * delay, and how its hold, envelope and floor move. The tests set the sample rate and channel
 * count before the first process call, then filter a signal in place and read back samples or
 * getters. State carries over from one process call to the next, so the later steps of a test
 * build on the earlier ones.
 */
#include <session/Limiter.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> sine (float amplitude, int length, double rate = 48000, double hz = 1000)
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return b;
}

void run (Limiter& limiter, juce::AudioBuffer<float>& buffer, int block = 240)
{
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        // The view shares the buffer's memory, so the limiter works in place. The min keeps the
        // last block inside the buffer when the length is no multiple of the block size.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, std::min (block, buffer.getNumSamples() - start));
        limiter.process (view);
    }
}

float peakDb (const juce::AudioBuffer<float>& b, int from)
{
    // The start index lets a caller skip the samples in which the gain is still settling.
    return juce::Decibels::gainToDecibels (b.getMagnitude (from, b.getNumSamples() - from), -200.0f);
}
} // namespace

TEST (Limiter, FullScaleSineLeavesAtTheCeilingExactlyLookAheadLate)
{
    Limiter limiter;
    limiter.sampleRate.set (48000);
    limiter.numChannels.set (2);

    const auto input = sine (1.0f, 48000);
    auto output = input;
    run (limiter, output);

    for (int i = 0; i < Limiter::lookAhead; ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f) << "the first samples come from the empty rings";

    EXPECT_LE (peakDb (output, 1000), -0.95f);
    EXPECT_GE (peakDb (output, 1000), -1.05f);

    // Every output sample is its input 32 samples earlier times one gain, the same on both channels.
    for (int i = 1000; i < 48000; i += 97)
    {
        // Inputs near zero are left out because dividing by them would magnify rounding errors.
        if (std::abs (input.getSample (0, i - 32)) > 0.1f)
        {
            EXPECT_NEAR (output.getSample (0, i) / input.getSample (0, i - 32), output.getSample (1, i) / input.getSample (1, i - 32), 1e-5f);
        }
    }

    // Sample 10000 is 16 samples into the 48-sample period, where the sine is 0.866, and the
    // expected gain is about 0.891.
    const float gain = output.getSample (0, 10000 + 32) / input.getSample (0, 10000);
    EXPECT_NEAR (gain, std::pow (10.0f, -1.0f / 20.0f), 0.01f);
}

TEST (Limiter, QuietSignalPassesAtUnityAndTheHoldFallsSevenDbPerRelease)
{
    Limiter limiter;
    limiter.sampleRate.set (48000);
    limiter.numChannels.set (2);

    const auto quiet = sine (0.5f, 4800);   // -6 dBFS
    auto output = quiet;
    run (limiter, output);
    for (int i = 32; i < 4800; i += 31)
        EXPECT_FLOAT_EQ (output.getSample (1, i), quiet.getSample (1, i - 32));

    // A peak 5 dB over the -1 dBFS threshold, then silence: the hold falls 7 dB per 2400 samples.
    juce::AudioBuffer<float> peak (2, 1);
    peak.setSample (0, 0, std::pow (10.0f, 4.0f / 20.0f));
    peak.setSample (1, 0, 0.0f);
    // One sample is enough to set the hold, and with the second channel silent the value must come
    // from the louder channel.
    limiter.process (peak);
    const float held = limiter.getHold();
    EXPECT_NEAR (held, 5.0f, 1e-4f);

    juce::AudioBuffer<float> silence (2, 1200);
    silence.clear();
    limiter.process (silence);
    EXPECT_NEAR (held - limiter.getHold(), 3.5f, 0.01f) << "half a release time";
    EXPECT_NEAR (limiter.getEnvelope(), limiter.getHold() + 2.0f * 7.0f / 2400.0f, 1e-4f) << "the envelope trails the hold by two steps";
}

TEST (Limiter, SustainedOvershootRaisesTheFloorThatStopsTheRelease)
{
    Limiter limiter;
    limiter.sampleRate.set (48000);
    limiter.numChannels.set (2);

    juce::AudioBuffer<float> loud (2, 48000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (loud.getWritePointer (c), 2.0f, 48000);   // +6 dBFS: 7 dB over
    limiter.process (loud);
    // With 0.9999 to the power 48000 at about 0.008, the floor should have climbed to about 6.94
    // dB.
    EXPECT_NEAR (limiter.getFloor(), 7.0f * (1.0f - std::pow (0.9999f, 48000.0f)), 0.05f);

    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    limiter.process (silence);
    // At 7 dB per 2400 samples the hold would reach zero early in this silence if no floor stopped
    // it.
    EXPECT_GT (limiter.getHold(), 0.5f) << "the release stops at the slowly falling floor";
    EXPECT_NEAR (limiter.getHold(), limiter.getFloor(), 1e-3f);
}
