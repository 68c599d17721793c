/*
 * Feeds synthetic timestamps to one KsRateEstimate and walks it from state 0, before any restart,
 * to state 4 once a ten-second window has passed. The buffers carry 96 000 samples a second for 48
 * 000 frames, so the ratio must leave 1 and settle at 2. All steps share one estimate and one
 * clock, so their order matters.
 */
#include <engine/KsRateEstimate.h>

#include <gtest/gtest.h>

// A stereo device at 48 kHz: 480 frames (960 samples) every 10 ms, 100 000 ticks of 10 MHz.
TEST (KsRateEstimate, WarmsUpMeasuresThenMovesTheRatioTowardsTheChannelCount)
{
    KsRateEstimate estimate;
    estimate.onBuffer (0, 960);
    EXPECT_EQ (estimate.getState(), 0) << "never started: nothing";

    estimate.restart();
    std::int64_t now = 5'000'000;
    // Leaves now at the end of the span, so the next step continues without a gap; 10 000 000
    // ticks make 100 calls.
    auto runFor = [&] (std::int64_t ticks) {
        for (const auto end = now + ticks; now < end; now += 100'000)
            estimate.onBuffer (now, 960);
    };

    struct Step
    {
        const char* label;
        std::int64_t ticks;
        int state;
        double ratioAtLeast, ratioAtMost;
    };

    const Step steps[] = {
        { "first buffer", 100'000, 2, 1.0, 1.0 },
        { "warm-up of one second", 10'000'000, 3, 1.0, 1.0 },
        { "first ten-second window", 100'000'000, 4, 1.0, 1.0 },
        { "a second later the ratio has moved", 10'000'000, 4, 1.5, 2.0 },
        { "a minute later it sits at 2", 600'000'000, 4, 1.999, 2.001 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.label);
        runFor (s.ticks);
        EXPECT_EQ (estimate.getState(), s.state);
        EXPECT_GE (estimate.getRatio(), s.ratioAtLeast);
        EXPECT_LE (estimate.getRatio(), s.ratioAtMost);
    }
    EXPECT_NEAR (estimate.getMeasuredRate(), 96000.0, 1.0);

    estimate.restart();
    EXPECT_EQ (estimate.getRatio(), 1.0);
    EXPECT_EQ (estimate.getState(), 1);
}
