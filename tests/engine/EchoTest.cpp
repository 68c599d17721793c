/*
 * Checks the echo by feeding it an impulse or noise block by block and looking at the output and
 * the delay line itself. The settings record switches the effect on and off, and the processor
 * moves between its bypass states as blocks run, so the tests settle it before measuring. Delay,
 * feedback and mix are read back as the numbers the audio path uses.
 */
#include "EffectTestSupport.h"

#include <engine/DelayAudioProcessor.h>

#include <gtest/gtest.h>

using namespace effects_test;

namespace
{
// Feeds a single 1.0 at the very first sample and zeros after it, and collects the left output.
// Whole blocks are run, so the result can be longer than asked for. The echo must be settled
// first, or its fade would colour the response.
std::vector<float> impulseResponse (DelayAudioProcessor& echo, int samples)
{
    std::vector<float> out;
    for (int done = 0; done < samples; done += block)
    {
        auto b = makeBlock (block, [done] (int, int i) { return done + i == 0 ? 1.0f : 0.0f; });
        run (echo, b);
        for (int i = 0; i < block; ++i)
            out.push_back (b.getSample (0, i));
    }
    return out;
}
} // namespace

TEST (Echo, PadDefaultsRepeatAfter9924SamplesAtPointFourFive)
{
    PadEchoParams s;
    s.enabled.set (true);
    DelayAudioProcessor echo (s);
    echo.prepareToPlay (rate, block);
    ASSERT_TRUE (settleTo (echo, Bypassable::Processing));

    EXPECT_NEAR (echo.parameter (1).getValue(), 0.5f, 1e-6f);
    EXPECT_NEAR (echo.parameter (2).getValue(), 0.5f, 1e-6f);
    EXPECT_NEAR (echo.delayInSamples(), 9924.0f, 0.01f);
    EXPECT_NEAR (echo.feedbackGain(), 0.45f, 1e-6f);
    EXPECT_EQ (echo.mixGain(), 0.5f);

    // Four delays make room for the dry impulse and the repeats at 9924, 19848 and 29772, each
    // with the 2000 samples compared below.
    const auto y = impulseResponse (echo, 4 * 9924);
    EXPECT_EQ (y[0], 1.0f);
    for (int i = 1; i < 9924; ++i)
        ASSERT_EQ (y[(size_t) i], 0.0f) << i;

    float peak = 0.0f;
    for (int j = 0; j < 2000; ++j)
    {
        peak = std::max (peak, std::abs (y[(size_t) (9924 + j)]));
        // Each repeat must be the one before it times the feedback, compared sample by sample
        // across the window because a repeat need not be a single spike.
        EXPECT_NEAR (y[(size_t) (2 * 9924 + j)], 0.45f * y[(size_t) (9924 + j)], 2e-6f) << j;
        EXPECT_NEAR (y[(size_t) (3 * 9924 + j)], 0.45f * y[(size_t) (2 * 9924 + j)], 2e-6f) << j;
    }
    // A silent line would satisfy the ratios above, 0 being 0.45 times 0, so the first repeat must
    // be clearly audible.
    EXPECT_GT (peak, 0.1f);
}

TEST (Echo, DelayTimeSpansFiftyMillisecondsToOneSecond)
{
    PadEchoParams s;
    DelayAudioProcessor echo (s);
    echo.prepareToPlay (rate, block);
    echo.parameter (3).setValue (0.0f);
    EXPECT_FLOAT_EQ (echo.delayInSamples(), 2400.0f);
    echo.parameter (3).setValue (1.0f);
    EXPECT_FLOAT_EQ (echo.delayInSamples(), 48000.0f);
    // One sample more than the longest delay of 48000.
    EXPECT_EQ (echo.line().getNumSamples(), 48001);
    echo.parameter (4).setValue (1.0f);
    EXPECT_FLOAT_EQ (echo.feedbackGain(), 0.9f);
}

TEST (Echo, BypassedLineIsClearAfterOneSecondOfBlocks)
{
    PadEchoParams s;
    s.enabled.set (true);
    DelayAudioProcessor echo (s);
    echo.prepareToPlay (rate, block);
    ASSERT_TRUE (settleTo (echo, Bypassable::Processing));

    Noise noise;
    for (int i = 0; i < 50; ++i)
    {
        auto b = makeBlock (block, [&] (int, int) { return noise(); });
        run (echo, b);
    }

    auto lineIsClear = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < echo.line().getNumSamples(); ++i)
                if (echo.line().getSample (c, i) != 0.0f)
                    return false;
        return true;
    };

    s.enabled.set (false);
    int blocks = 0;
    // Noise keeps entering during the fade to bypass, so the line is still full when clearing
    // starts. The limit of 100 blocks turns a fade that never ends into a failed assertion rather
    // than a hang.
    while (echo.audioBypassMode.load() != Bypassable::Bypassed && blocks < 100)
    {
        auto b = makeBlock (block, [&] (int, int) { return noise(); });
        run (echo, b);
        ++blocks;
    }
    ASSERT_EQ (echo.audioBypassMode.load(), Bypassable::Bypassed);
    EXPECT_FALSE (lineIsClear());

    // bypassed audio passes untouched while the line clears over 48001 samples
    for (int done = 0; done < 48001; done += block)
    {
        auto in = makeBlock (block, [&] (int, int) { return noise(); });
        auto b = in;
        run (echo, b);
        ASSERT_TRUE (bitIdentical (b, in));
        // Until the block that brings the total to 48001 samples, something must remain in the
        // line, which shows that the clearing is spread over the blocks and not done in one go.
        if (done + block < 48001)
        {
            ASSERT_FALSE (lineIsClear()) << done;
        }
    }
    EXPECT_TRUE (lineIsClear());
}
