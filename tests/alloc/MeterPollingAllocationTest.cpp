// The mixer renders on a thread of its own, as the clock does, for a second while the message thread
// polls twelve channel meters at 60 Hz, as the live page's timer does: the meters read the mixer's
// cells without a lock and the render allocates nothing. scripts/tsan runs it under ThreadSanitizer.
#include "AllocationCounter.h"

#include <ui/ViewRig.h>
#include <ui/main/MeterComponent.h>
#include <ui/main/MeterLevels.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
/** The meters of twelve channels, fed on a 60 Hz timer. */
struct MeterPoller : juce::Timer
{
    explicit MeterPoller (Mixer& mixer)
    {
        for (int type = 0; type < 12; ++type)
        {
            levels.emplace_back (mixer.getInputMeters (static_cast<MixerChannelTypeMixora> (type)));
            meters.push_back (std::make_unique<MeterComponent> (MeterComponent::vertical));
            meters.back()->setSize (14, 206);
            meters.back()->stereo.set (true);
        }
        startTimerHz (60);
    }

    ~MeterPoller() override { stopTimer(); }

    void timerCallback() override
    {
        for (size_t i = 0; i < meters.size(); ++i)
            levels[i].applyTo (*meters[i], true);
        ++polls;
    }

    std::vector<MeterLevels> levels;
    std::vector<std::unique_ptr<MeterComponent>> meters;
    int polls = 0;
};
} // namespace

TEST (MeterPollingAllocation, RenderingWhileTwelveMetersArePolledAllocatesNothing)
{
    uitest::ViewRig rig;
    for (int type = 7; type <= 11; ++type)
        rig.addVirtualChannel (static_cast<MixerChannelTypeMixora> (type));
    rig.signal = [] (int id, int, std::int64_t sample) {
        return 0.3f * (float) std::sin (0.05 * (double) sample * (id + 1));
    };
    MeterPoller poller (rig.getMixer());
    for (const auto& l : poller.levels)
        ASSERT_EQ (l.size(), 2u);

    std::atomic<bool> stop { false };
    std::atomic<long> counted { -1 };
    std::atomic<int> blocks { 0 };
    std::thread render ([&] {
        rig.renderBlocks (20);   // the first blocks prepare outside the count
        const auto before = allocationcounter::onThisThread();
        const auto period = std::chrono::microseconds (1'000'000LL * rig.getBlockSize() / 48000);
        auto next = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            rig.renderBlocks (1);
            blocks.fetch_add (1);
            next += period;
            std::this_thread::sleep_until (next);   // paced like the clock; the wait is outside the render
        }
        counted = allocationcounter::onThisThread() - before;
    });

    // A second of polls while it renders, however slowly the message thread runs (sanitizers).
    const auto start = std::chrono::steady_clock::now();
    const bool polled = testsupport::runMessageLoopUntil ([&] {
        return poller.polls >= 60 && std::chrono::steady_clock::now() - start >= std::chrono::seconds (1);
    }, 30000);
    stop = true;
    render.join();

    EXPECT_TRUE (polled);
    EXPECT_EQ (counted.load(), 0);
    EXPECT_GT (blocks.load(), 50);

    // The meters show what was rendered.
    const auto music = poller.levels[9].get (0);
    EXPECT_GT (music.level, 0.01f);
}
