#include "EffectTestSupport.h"

#include <engine/PitchShiftAudioProcessor.h>
#include <engine/VoiceDisguiseAudioProcessor.h>

#include <gtest/gtest.h>

using namespace effects_test;

namespace
{
juce::AudioBuffer<float> sine (int n, int offset, float hz, float right = 0.0f)
{
    return makeBlock (n, [=] (int c, int i) {
        return c == 0 ? 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * hz * (float) (offset + i) / 48000.0f) : right;
    });
}
} // namespace

TEST (PitchShift, SemitonesReachTheParameterAndTheShifter)
{
    struct Case { float semitones, parameter, shift; } cases[] = { { 7.0f, 19.0f / 24.0f, 7.0f }, { -12.0f, 0.0f, -12.0f }, { 12.0f, 1.0f, 12.0f }, { 30.0f, 1.0f, 12.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        PadPitchShiftParams s;
        s.semitones.set (c.semitones);
        PitchShiftAudioProcessor p (s);
        p.prepareToPlay (rate, block);
        auto b = silence();
        run (p, b);
        EXPECT_FLOAT_EQ (p.parameter (1).getValue(), c.parameter);
        EXPECT_FLOAT_EQ (p.shifter.semitones.load(), c.shift);
        EXPECT_FLOAT_EQ (p.shifter.pitch(), c.shift);
    }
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
    ASSERT_TRUE (settleTo (p, Bypassable::Bypassed));
    auto b = silence();
    run (p, b);

    s.enabled.set (true);
    for (int k = 0; k < 40; ++k)
    {
        b = silence();
        run (p, b);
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

    std::vector<float> x (4 * 4800 + 10, 0.0f);
    x[0] = 1.0f;
    p.applyComb (x.data(), (int) x.size());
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
