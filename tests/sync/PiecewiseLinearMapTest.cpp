/*
 * Pins down how breakpoint tables turn a level into a display position and back, with the edge
 * cases at and beyond the table ends. Both directions run from tables of MapCase rows, over the
 * real level scales and three small maps built to isolate one rule each. The last test checks the
 * meter decay constants by computing a second's worth of decay.
 */
#include <sync/LevelScales.h>
#include <sync/PiecewiseLinearMap.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// For the forward test `in` is an x and `expected` a y; the inverse test swaps the two roles.
struct MapCase
{
    const char* label;
    const PiecewiseLinearMap* scale;
    float in;
    float expected;
};

const PiecewiseLinearMap single { { 5.0f, 0.3f } };
// At or beyond its ends a map answers exactly 0 or 1, so the 0.2 and 0.9 here must not show up at
// those points.
const PiecewiseLinearMap raisedEnds { { 0.0f, 0.2f }, { 10.0f, 0.9f } };
const PiecewiseLinearMap repeated { { 0.0f, 0.0f }, { 1.0f, 0.5f }, { 1.0f, 0.7f }, { 2.0f, 1.0f } };
const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (PiecewiseLinearMap, MapCases)
{
    using namespace LevelScales;
    // The session scale is not confined to 0..1: 11 dB expects 1.9 + 0.1 / 3, about 1.933, yet its
    // last x, 12 dB, gives 1. NaN compares false with every breakpoint and is expected to end as
    // 1, like an input above the last.
    const MapCase cases[] = {
        { "waveform below first", &playbackLevelScale, -70.0f, 0.0f },
        { "waveform at first", &playbackLevelScale, -60.0f, 0.0f },
        { "waveform -50", &playbackLevelScale, -50.0f, 0.02f },
        { "waveform inner breakpoint", &playbackLevelScale, -24.0f, 0.232f },
        { "waveform -9", &playbackLevelScale, -9.0f, 0.52f },
        { "waveform at last", &playbackLevelScale, 0.0f, 1.0f },
        { "waveform above last", &playbackLevelScale, 6.0f, 1.0f },
        { "one breakpoint below", &single, 4.9f, 0.0f },
        { "one breakpoint at", &single, 5.0f, 1.0f },
        { "one breakpoint above", &single, 50.0f, 1.0f },
        { "first y ignored", &raisedEnds, -1.0f, 0.0f },
        { "last y ignored", &raisedEnds, 10.0f, 1.0f },
        { "empty segment skipped", &repeated, 1.0f, 0.7f },
        { "NaN", &playbackLevelScale, notANumber, 1.0f },
        { "session at last x", &sessionLevelScale, 12.0f, 1.0f },
        { "session 11 dB", &sessionLevelScale, 11.0f, 1.9f + 0.1f * (0.5f / 1.5f) },
        { "session below first", &sessionLevelScale, -120.5f, 0.0f },
        { "session non-monotonic -64", &sessionLevelScale, -64.0f, -0.8f + 0.1f * 20.0f / 22.0f },
        { "strip 0 dB", &stripLevelScale, 0.0f, 0.6f },
        { "deesser middle", &deesserGraphScale, 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_NEAR (c.scale->map (c.in), c.expected, 1.0e-5f);
    }
}

TEST (PiecewiseLinearMap, InverseLookupCases)
{
    using namespace LevelScales;
    // A y that no segment holds gives 6 on the strip scale, even when it lies below the first y.
    const MapCase cases[] = {
        { "strip 0.65", &stripLevelScale, 0.65f, 0.75f },
        { "strip 1 (no segment holds it)", &stripLevelScale, 1.0f, 6.0f },
        { "strip below first y", &stripLevelScale, -0.5f, 6.0f },
        { "strip 0", &stripLevelScale, 0.0f, -60.0f },
        { "session -0.75", &sessionLevelScale, -0.75f, -73.0f },
        { "playback 0.52", &playbackLevelScale, 0.52f, -9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_NEAR (interpolatePiecewiseLinear (*c.scale, c.in), c.expected, 1.0e-4f);
    }
}

TEST (PiecewiseLinearMap, EmptyTableAnswersWithoutFailing)
{
    const PiecewiseLinearMap empty;
    EXPECT_EQ (empty.map (0.0f), 1.0f);
    EXPECT_EQ (interpolatePiecewiseLinear (empty, 0.5f), 0.0f);
}

TEST (LevelScales, MeterDecayFactorsFallThirtyAndTwentyDecibelsPerSecond)
{
    // The factor applies per sample, so its 48000th power is one second at 48 kHz. Rounding a
    // float this close to 1 can shift the result by about 0.01 dB, which the tolerance absorbs.
    const double fallFast = 20.0 * std::log10 (std::pow ((double) LevelScales::meterDecayFast, 48000.0));
    const double fallSlow = 20.0 * std::log10 (std::pow ((double) LevelScales::meterDecaySlow, 48000.0));
    EXPECT_NEAR (fallFast, -30.0, 0.05);
    EXPECT_NEAR (fallSlow, -20.0, 0.05);
}
