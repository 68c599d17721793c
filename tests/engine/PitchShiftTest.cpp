/*
 * Feeds a 440 Hz sine block by block through the pitch shifter and checks the pitch heard, the
 * absence of silent blocks and what remains after a bypass. Tests that judge the sound first run
 * 40 or more blocks, so the start-up phase does not count. One test renders on a second thread
 * while the setting changes. The voice disguise is checked through the impulse response of its
 * comb and its fixed pitch.
 */
#include "EffectTestSupport.h"

#include <engine/PitchShiftAudioProcessor.h>
#include <engine/VoiceDisguiseAudioProcessor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace effects_test;

namespace
{
// The sine is on the left only; the right holds a constant. The offset is the absolute position of
// the first sample, so passing k * block joins successive blocks without a phase jump.
juce::AudioBuffer<float> sine (int n, int offset, float hz, float right = 0.0f)
{
    return makeBlock (n, [=] (int c, int i) {
        return c == 0 ? 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * hz * (float) (offset + i) / 48000.0f) : right;
    });
}

/** The amplitude of frequency f in n samples, through a Hann window. */
double windowedLevel (const float* x, int n, double f)
{
    // Correlating with both cosine and sine makes the result independent of phase. Doubling and
    // dividing by the summed window weights restores the amplitude: a sine of 0.5 at f reads about
    // 0.5.
    double re = 0.0, im = 0.0, weight = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n);
        re += w * x[i] * std::cos (2.0 * juce::MathConstants<double>::pi * f * i / rate);
        im += w * x[i] * std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate);
        weight += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / weight;
}
} // namespace

// The setting reaches the "Semitones" parameter, and the parameter (set by the setting's relay, or
// directly before processing) changes what is heard: a 440 Hz voice comes out at 440 * 2^(s / 12).
TEST (PitchShift, TheSettingAndTheParameterChangeThePitchHeard)
{
    struct Case { const char* how; float semitones; float parameter; };
    // The parameter is (semitones + 12) / 24, so 7 gives 19/24 and -7 gives 5/24. A setting of 30
    // is limited to 12, which gives 1.
    const Case cases[] = { { "setting", 7.0f, 19.0f / 24.0f }, { "setting", -12.0f, 0.0f }, { "setting", 30.0f, 1.0f },
                           { "parameter", 12.0f, 1.0f }, { "parameter", -7.0f, 5.0f / 24.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.how << " " << c.semitones);
        PadPitchShiftParams s;
        s.enabled.set (true);
        PitchShiftAudioProcessor p (s);
        p.prepareToPlay (rate, block);
        int k = 0;
        for (; k < 40; ++k)
        {
            auto b = sine (block, k * block, 440.0f);
            run (p, b);
        }

        if (juce::String (c.how) == "setting")
            s.semitones.set (c.semitones);
        else
            p.parameter (1).setValue (c.parameter);

        juce::AudioBuffer<float> heard (1, 10 * block);
        // k runs on from the warm-up, so the input stays continuous across the change. The first
        // 20 blocks are dropped and the last 10 measured, by when the new pitch should have taken
        // over.
        for (int j = 0; j < 30; ++j, ++k)
        {
            auto b = sine (block, k * block, 440.0f);
            run (p, b);
            if (j >= 20)
                heard.copyFrom (0, (j - 20) * block, b, 0, 0, block);
        }

        const float shifted = std::clamp (c.semitones, -12.0f, 12.0f);
        EXPECT_FLOAT_EQ (p.parameter (1).getValue(), c.parameter);
        EXPECT_FLOAT_EQ (p.shifter.pitch(), shifted);
        const double target = 440.0 * std::pow (2.0, shifted / 12.0);
        EXPECT_GT (windowedLevel (heard.getReadPointer (0), heard.getNumSamples(), target),
                   4.0 * windowedLevel (heard.getReadPointer (0), heard.getNumSamples(), 440.0));
    }
}

// The message thread changes the pitch while the audio thread renders: no block comes out silent (a
// pitch change once held the stretcher from the audio thread, which then returned silence).
TEST (PitchShift, NoBlockGoesSilentWhileThePitchChanges)
{
    PadPitchShiftParams s;
    s.enabled.set (true);
    PitchShiftAudioProcessor p (s);
    constexpr int frames = 240;
    p.prepareToPlay (rate, frames);

    std::atomic<bool> done { false };
    std::atomic<int> rendered { 0 }, silentBlocks { 0 };
    std::thread audio ([&] {
        for (int k = 0; ! done.load(); ++k)
        {
            auto b = sine (frames, k * frames, 440.0f);
            run (p, b);
            // The first 40 blocks may be quiet while the processor starts. After that, a peak
            // below 0.01 counts as silence, against an input of 0.5.
            if (k >= 40 && b.getMagnitude (0, 0, frames) < 0.01f)
                silentBlocks.fetch_add (1);
            rendered.fetch_add (1);
        }
    });

    while (rendered.load() < 40)
        std::this_thread::yield();
    for (int i = 0; i < 400; ++i)
    {
        // Steps from -12 to 12 and then jumps back by 24 semitones, sixteen times over in 400
        // changes.
        s.semitones.set ((float) (i % 25 - 12));
        const auto seen = rendered.load();
        // The first block to finish may have begun before the change; the second must have begun
        // after it.
        while (rendered.load() < seen + 2)
            std::this_thread::yield();
    }
    done = true;
    // Once the thread has joined, the shifter's state can be read without a race.
    audio.join();

    EXPECT_EQ (silentBlocks.load(), 0);
    EXPECT_EQ (p.shifter.recoveries, 0);
    EXPECT_FLOAT_EQ (p.shifter.pitch(), (float) (399 % 25 - 12));
}

TEST (PitchShift, EverySemitoneReturnsFullBlocksAndIgnoresTheRightInput)
{
    for (int frames : { 240, 480 })
        for (int semitone = -12; semitone <= 12; ++semitone)
        {
            SCOPED_TRACE (testing::Message() << frames << " frames, " << semitone << " semitones");
            PadPitchShiftParams s;
            s.enabled.set (true);
            s.semitones.set ((float) semitone);
            PitchShiftAudioProcessor p (s);
            p.prepareToPlay (rate, frames);

            int silentBlocks = 0;
            for (int k = 0; k < 100; ++k)
            {
                // The constant 0.7 on the right differs from the left, so a right input passed
                // straight through would fail the bitwise comparison of the outputs.
                auto b = sine (frames, k * frames, 440.0f, 0.7f);
                run (p, b);
                if (k < 40)
                    continue;
                ASSERT_EQ (p.audioBypassMode.load(), Bypassable::Processing);
                ASSERT_EQ (std::memcmp (b.getReadPointer (0), b.getReadPointer (1), sizeof (float) * (size_t) frames), 0);
                silentBlocks += b.getMagnitude (0, 0, frames) < 0.01f ? 1 : 0;
            }
            EXPECT_EQ (p.shifter.recoveries, 0);
            EXPECT_EQ (silentBlocks, 0);
        }
}

TEST (PitchShift, AfterABypassNoEarlierAudio)
{
    PadPitchShiftParams s;
    s.enabled.set (true);
    PitchShiftAudioProcessor p (s);
    p.prepareToPlay (rate, block);
    for (int k = 0; k < 50; ++k)
    {
        auto b = sine (block, k * block, 440.0f);
        run (p, b);
    }

    s.enabled.set (false);
    // Bypass must be complete before switching back on, otherwise this would test an interrupted
    // transition.
    ASSERT_TRUE (settleTo (p, Bypassable::Bypassed));
    auto b = silence();
    run (p, b);

    s.enabled.set (true);
    for (int k = 0; k < 40; ++k)
    {
        b = silence();
        run (p, b);
        // The input is silent, so a sample other than zero could only come from audio played
        // before the bypass.
        ASSERT_EQ (b.getMagnitude (0, block), 0.0f) << k;
    }
}

TEST (VoiceDisguise, CombRepeatsAtAFifthEveryHundredMilliseconds)
{
    PadVoiceDisguiseParams s;
    VoiceDisguiseAudioProcessor p (s);
    p.prepareToPlay (rate, block);
    EXPECT_EQ (p.lineLength(), 48000);
    EXPECT_EQ (p.delayLength(), 4800);
    EXPECT_EQ (p.shifter.pitch(), -7.0f);

    // Room for the impulse and four repeats, at 4800, 9600, 14400 and 19200, plus a few samples
    // after the last.
    std::vector<float> x (4 * 4800 + 10, 0.0f);
    x[0] = 1.0f;
    p.applyComb (x.data(), (int) x.size());
    // The direct sound is 0.8 and the first repeat 0.2; from there each repeat is a fifth of the
    // one before.
    const float expected[] = { 0.8f, 0.2f, 0.04f, 0.008f, 0.0016f };
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (i % 4800 == 0)
            EXPECT_NEAR (x[i], expected[i / 4800], 1e-7f) << i;
        else
            ASSERT_EQ (x[i], 0.0f) << i;
    }

    // its "Semitones" changes nothing
    p.parameter (1).setValue (1.0f);
    EXPECT_EQ (p.shifter.pitch(), -7.0f);
}
