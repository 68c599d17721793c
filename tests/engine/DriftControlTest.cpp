#include <engine/AggregateDeviceFifo.h>
#include <engine/PerformanceCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::int64_t simulatedNow = 0;
std::int64_t simulatedTime() { return simulatedNow; }

using Fifo = AggregateDevice::Fifo;

/** A card at cardRate against the 48000 Hz clock, in simulated time: the card delivers (capture) or
    asks for (render) blocks of its own frames on its own clock, earlyBy of a period ahead of the
    clock's own, the clock takes or gives a block of frames every period and, for capture, runs the
    drift control step first. */
struct CardRun
{
    bool render;
    double cardRate;
    int frames;
    int cardChannels = 2;
    double earlyBy = 0.0;

    Fifo fifo;
    std::int64_t period = 0;
    int underruns = 0;
    int cuts = 0;

    CardRun (bool isRender, double rate, int blockFrames, int channels = 2, double early = 0.0)
        : render (isRender), cardRate (rate), frames (blockFrames), cardChannels (channels), earlyBy (early)
    {
        PerformanceCounter::setSource (&simulatedTime);
        simulatedNow = 0;
        fifo.reset (48000.0);
        fifo.deviceChannels = cardChannels;
        fifo.channels = 2;
        fifo.mapped = cardChannels != 2;
        period = static_cast<std::int64_t> (frames) * 10'000'000 / 48000;
        fifo.setPeriod (period, frames * 2);
    }
    ~CardRun() { PerformanceCounter::setSource (nullptr); }

    /** Runs until the simulated time reaches seconds. */
    void runTo (double seconds)
    {
        std::vector<float> card (static_cast<size_t> (frames * cardChannels), 0.25f);
        std::vector<float> left (static_cast<size_t> (frames), 0.25f), right (static_cast<size_t> (frames), -0.25f);
        const auto end = static_cast<std::int64_t> (seconds * 1e7);
        const auto cardPeriod = static_cast<double> (frames) * 1e7 / cardRate;

        while (true)
        {
            const auto nextCard = static_cast<std::int64_t> ((static_cast<double> (cardBuffers + 1) - earlyBy) * cardPeriod);
            const auto nextClock = (clockBlocks + 1) * period;
            const auto next = std::min (nextCard, nextClock);
            if (next > end)
                break;
            simulatedNow = next;

            if (next == nextClock)
            {
                ++clockBlocks;
                if (render)
                    fifo.writeStereo (left.data(), right.data(), frames);
                else
                {
                    const auto before = fifo.getSkippedSamples();
                    fifo.driftStep (frames, false);
                    cuts += fifo.getSkippedSamples() != before ? 1 : 0;
                    underruns += fifo.getFill() < 2 * frames ? 1 : 0;
                    fifo.readStereo (left.data(), right.data(), frames, frames);
                }
            }
            else
            {
                ++cardBuffers;
                if (render)
                {
                    const auto before = fifo.getSkippedSamples();
                    underruns += fifo.getFill() < 2 * frames ? 1 : 0;
                    Fifo::renderCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &fifo);
                    cuts += fifo.getSkippedSamples() != before ? 1 : 0;
                }
                else
                    Fifo::captureCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &fifo);
            }
        }
    }

    /** Counters restart for the next stretch. */
    void clearCounts()
    {
        underruns = cuts = 0;
        overflowAtStart = fifo.getOverflowFrames();
    }
    int overflows() const { return fifo.getOverflowFrames() - overflowAtStart; }

    std::int64_t cardBuffers = 0, clockBlocks = 0;
    int overflowAtStart = 0;
};
} // namespace

// A card 1000 ppm off the clock either way, at either block size, or delivering its blocks half a
// period before the clock reads them: the controller settles on the ratio that matches the card, and
// from then on no block is cut, dropped or short.
TEST (DriftControl, CardsOffTheClockSettleAndThenDropNothing)
{
    struct Case
    {
        const char* name;
        bool render;
        double cardRate;
        int frames;
        double earlyBy = 0.0;
    };
    const Case cases[] = {
        { "capture card 1000 ppm fast", false, 48048.0, 240 },
        { "capture card 1000 ppm slow", false, 47952.0, 240 },
        { "render card 1000 ppm slow", true, 47952.0, 240 },
        { "render card 1000 ppm fast", true, 48048.0, 240 },
        { "capture card half a period early", false, 48000.0, 240, 0.5 },
        { "capture card 1000 ppm slow, half a period early", false, 47952.0, 240, 0.5 },
        { "capture card 1000 ppm fast at 480 frames", false, 48048.0, 480 },
        { "capture card 1000 ppm slow at 480 frames", false, 47952.0, 480 },
        { "render card 1000 ppm slow at 480 frames", true, 47952.0, 480 },
        { "render card 1000 ppm fast at 480 frames", true, 48048.0, 480 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CardRun run (c.render, c.cardRate, c.frames, 2, c.earlyBy);
        run.runTo (120.0);
        EXPECT_NEAR (run.fifo.getRatio(), 48000.0 / c.cardRate, 2e-4);
        run.clearCounts();
        run.runTo (180.0);
        EXPECT_EQ (run.cuts, 0);
        EXPECT_EQ (run.underruns, 0);
        EXPECT_EQ (run.overflows(), 0);
        EXPECT_NEAR (run.fifo.getRatio(), 48000.0 / c.cardRate, 2e-4);
    }
}

// The console's four-channel render card at 480 frames: the target and the cut thresholds are the
// ring's own samples, so a settled ring is never cut.
TEST (DriftControl, FourChannelRenderCardAt480FramesCutsNoBlockOnceSettled)
{
    CardRun run (true, 48000.0, 480, 4);
    run.runTo (30.0);
    run.clearCounts();
    run.runTo (60.0);
    EXPECT_EQ (run.cuts, 0);
    EXPECT_EQ (run.underruns, 0);
    EXPECT_NEAR (run.fifo.getRatio(), 1.0, 2e-4);
}
