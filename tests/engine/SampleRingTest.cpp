#include <engine/AggregateDeviceFifo.h>
#include <engine/PerformanceCounter.h>
#include <engine/SampleRing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
std::int64_t simulatedNow = 0;
std::int64_t simulatedTime() { return simulatedNow; }

/** Simulated performance-counter time for the life of the object. */
struct SimulatedTime
{
    SimulatedTime()
    {
        simulatedNow = 1'000'000;
        PerformanceCounter::setSource (&simulatedTime);
    }
    ~SimulatedTime() { PerformanceCounter::setSource (nullptr); }
};

void writeFrames (SampleRing& ring, int frames, float left, float right)
{
    std::vector<float> l (static_cast<size_t> (frames), left), r (static_cast<size_t> (frames), right);
    ring.writeStereo (l.data(), r.data(), frames);
}
} // namespace

// The ring's documented corner cases, one row each.
TEST (SampleRing, UnderrunsSilenceCleaningAndCutBack)
{
    {
        SCOPED_TRACE ("an empty read owes its silence to the next read");
        SampleRing ring (1);
        std::vector<float> out (240, 9.0f);
        ring.readInterleaved (out.data(), 240, 240);
        EXPECT_EQ (out, std::vector<float> (240, 0.0f));
        EXPECT_EQ (ring.getPendingSilence(), 240);

        std::vector<float> data (300, 0.25f);
        ring.writeInterleaved (data.data(), 300);
        ring.readInterleaved (out.data(), 240, 240);
        EXPECT_EQ (out, std::vector<float> (240, 0.0f)) << "silence comes before data";
        ring.readInterleaved (out.data(), 240, 240);
        EXPECT_EQ (out, std::vector<float> (240, 0.25f));
    }
    {
        SCOPED_TRACE ("100 queued frames read as 240: data, zeros, then 240 frames of silence");
        SampleRing ring (2);
        writeFrames (ring, 100, 0.5f, -0.5f);
        std::vector<float> l (240, 9.0f), r (240, 9.0f);
        ring.readStereo (l.data(), r.data(), 240, 240);
        for (int i = 0; i < 240; ++i)
        {
            EXPECT_EQ (l[static_cast<size_t> (i)], i < 100 ? 0.5f : 0.0f) << i;
            EXPECT_EQ (r[static_cast<size_t> (i)], i < 100 ? -0.5f : 0.0f) << i;
        }
        writeFrames (ring, 240, 0.5f, -0.5f);
        ring.readStereo (l.data(), r.data(), 240, 240);
        EXPECT_EQ (l, std::vector<float> (240, 0.0f));
        EXPECT_EQ (ring.getFill(), 480) << "the data waits behind the silence";
    }
    {
        SCOPED_TRACE ("interleaved writes clean each sample, stereo writes do not");
        SampleRing ring (1);
        const float in[] = { std::numeric_limits<float>::quiet_NaN(), 3.5f, -std::numeric_limits<float>::infinity(), -0.75f };
        ring.writeInterleaved (in, 4);
        float out[4];
        ring.readInterleaved (out, 4, 0);
        EXPECT_EQ (out[0], 0.0f);
        EXPECT_EQ (out[1], 1.0f);
        EXPECT_EQ (out[2], -1.0f);
        EXPECT_EQ (out[3], -0.75f);

        SampleRing stereo (2);
        const float big = 3.5f;
        stereo.writeStereo (&big, &big, 1);
        float l = 0, r = 0;
        stereo.readStereo (&l, &r, 1, 0);
        EXPECT_EQ (l, 3.5f);
    }
    {
        SCOPED_TRACE ("a full ring takes no more and tells full from empty");
        SampleRing ring (2);
        writeFrames (ring, 3000, 0.1f, 0.1f);
        EXPECT_EQ (ring.getFill(), 4096);
        EXPECT_EQ (ring.getFree(), 0);
        ring.writeInterleaved (nullptr, 10);
        EXPECT_EQ (ring.getFill(), 4096);
    }
}

// At 480 frames five stereo blocks do not fit in the ring: a ring without room for one more block
// (more than 1568 frames) is trimmed instead.
TEST (SampleRing, TrimKeepsTwoBlocksOnceFiveOrThreeAreQueued)
{
    struct Case
    {
        int frames;
        int queuedFrames;
        bool reconfiguring;
        int keptFrames;
    };
    const Case cases[] = { { 240, 4 * 240, false, 4 * 240 }, { 240, 5 * 240, false, 480 }, { 240, 2 * 240, true, 480 },
                           { 240, 3 * 240, true, 480 },      { 240, 8 * 240, false, 480 }, { 480, 1568, false, 960 },
                           { 480, 1567, false, 1567 },       { 480, 3 * 480, true, 960 },  { 480, 2048, false, 960 } };
    for (const auto& c : cases)
    {
        SampleRing ring (2);
        writeFrames (ring, c.queuedFrames, 0.2f, 0.2f);
        ring.trim (c.frames, c.reconfiguring);
        EXPECT_EQ (ring.getFill() / 2, c.keptFrames) << c.queuedFrames << " frames of " << c.frames << ", reconfiguring " << c.reconfiguring;
    }
}

TEST (SampleRing, EstimatedFillAddsWhatTheProducerShouldHaveWrittenSince)
{
    SimulatedTime time;
    SampleRing ring (2);
    ring.setPeriod (50'000, 480);
    writeFrames (ring, 240, 0.0f, 0.0f);
    EXPECT_EQ (ring.estimatedFill(), 480);
    simulatedNow += 25'000;
    EXPECT_EQ (ring.estimatedFill(), 480 + 240);
    simulatedNow += 75'000; // two periods since the write
    EXPECT_EQ (ring.estimatedFill(), 480 + 960);
    simulatedNow += 1;
    EXPECT_EQ (ring.estimatedFill(), 480) << "a producer that stopped adds nothing";
}

// One producer and one consumer thread: every sample arrives once, in order (ThreadSanitizer runs
// this too).
TEST (SampleRing, ProducerAndConsumerThreadsKeepEverySampleInOrder)
{
    // Each side moves as many whole blocks as the ring allows before it yields.
    constexpr int blocks = 1'000'000, frames = 4;
    SampleRing ring (2);
    std::thread producer ([&] {
        float l[frames], r[frames];
        int b = 0;
        while (b < blocks)
        {
            if (ring.getFree() < 2 * frames)
            {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < frames; ++i)
            {
                l[i] = static_cast<float> ((b * frames + i) & 0xfffff);
                r[i] = -l[i];
            }
            ring.writeStereo (l, r, frames);
            ++b;
        }
    });

    int errors = 0;
    float l[frames], r[frames];
    int b = 0;
    while (b < blocks)
    {
        if (ring.getFill() < 2 * frames)
        {
            std::this_thread::yield();
            continue;
        }
        ring.readStereo (l, r, frames, 0);
        for (int i = 0; i < frames; ++i)
        {
            const auto expected = static_cast<float> ((b * frames + i) & 0xfffff);
            errors += (l[i] != expected || r[i] != -expected) ? 1 : 0;
        }
        ++b;
    }
    producer.join();
    EXPECT_EQ (errors, 0);
    EXPECT_EQ (ring.getFill(), 0);
}

//==============================================================================
using Fifo = AggregateDevice::Fifo;

TEST (AggregateDeviceFifo, RatioStepsOnePercentTowardsWhatTheFillAsks)
{
    Fifo fifo;
    fifo.reset (48000.0);
    fifo.setRatio (1.005);
    fifo.setAvgFill (600.0f); // exactly 2.5 blocks of 240
    fifo.updateRatio (600.0, false);
    EXPECT_NEAR (fifo.getRatio(), 1.005 - 0.01 * 0.005, 1e-12);

    // A full ring holds the capture ratio just below 1; the render ratio just above. (Each check on a
    // fresh controller: it also learns the ratio the card needs.)
    fifo.reset (48000.0);
    fifo.setAvgFill (4096.0f);
    fifo.updateRatio (600.0, false);
    EXPECT_NEAR (fifo.getRatio(), 0.99 + 0.01 * 1'440'000.0 / (4096.0 - 600.0 + 1'440'000.0), 1e-12);
    fifo.reset (48000.0);
    fifo.setAvgFill (4096.0f);
    fifo.updateRatio (600.0, true);
    EXPECT_NEAR (fifo.getRatio(), 0.99 + 0.01 * (4096.0 - 600.0 + 1'440'000.0) / 1'440'000.0, 1e-12);

    // Kept within [0.99, 1.01].
    fifo.setRatio (0.95);
    fifo.updateRatio (600.0, false);
    EXPECT_EQ (fifo.getRatio(), 0.99);
    fifo.setRatio (1.05);
    fifo.updateRatio (600.0, true);
    EXPECT_EQ (fifo.getRatio(), 1.01);
}

TEST (AggregateDeviceFifo, CaptureSkipAheadCutsSevenBlocksToThreeOrThreeToTwo)
{
    struct Case
    {
        int queuedBlocks;
        bool reconfiguring;
        int keptBlocks;
    };
    for (const int frames : { 240, 480 })
    {
        // Seven blocks of 480 do not fit: there, a ring too full for one more block (more than 1568
        // frames) is cut.
        const Case cases[] = { { 7, false, 3 }, { 6, false, 6 }, { 3, true, 2 }, { 2, true, 2 }, { 8, true, 2 } };
        const Case at480[] = { { 4, false, 3 }, { 3, false, 3 }, { 3, true, 2 }, { 2, true, 2 } };
        for (const auto& c : frames == 240 ? std::vector<Case> (std::begin (cases), std::end (cases))
                                           : std::vector<Case> (std::begin (at480), std::end (at480)))
        {
            Fifo fifo;
            fifo.reset (48000.0);
            fifo.channels = 2;
            writeFrames (fifo, c.queuedBlocks * frames, 0.1f, -0.1f);
            fifo.skipAheadCapture (frames, c.reconfiguring);
            EXPECT_EQ (fifo.getFill(), c.keptBlocks * 2 * frames) << c.queuedBlocks << " blocks of " << frames << ", reconfiguring " << c.reconfiguring;
            EXPECT_EQ (fifo.getSkippedSamples(), (c.queuedBlocks - c.keptBlocks) * 2 * frames);
        }
    }
}

// A render ring whose fill statistic is odd drops an even count, so left stays left.
TEST (AggregateDeviceFifo, RenderSkipAheadDropsWholeFrames)
{
    Fifo fifo;
    fifo.reset (48000.0);
    fifo.deviceChannels = 2;
    fifo.channels = 2;
    std::vector<float> interleaved (3001);
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = i % 2 == 0 ? 0.5f : -0.5f;
    fifo.writeInterleaved (interleaved.data(), 3001);

    std::vector<float> out (400, 0.0f); // 200 frames: skip-ahead from 7 x 400 ring samples
    Fifo::renderCallback (out.data(), 400, 1.0, &fifo);
    EXPECT_GT (fifo.getSkippedSamples(), 0);
    EXPECT_EQ (fifo.getSkippedSamples() % 2, 0);
    for (size_t f = 1; f < 200; ++f)
    {
        EXPECT_GT (out[2 * f], 0.0f) << f;
        EXPECT_LT (out[2 * f + 1], 0.0f) << f;
    }
}

// At 480 frames seven blocks of 960 ring samples do not fit: a full ring, with no room for one more
// block, is cut back to three blocks.
TEST (AggregateDeviceFifo, RenderSkipAheadActsAt480Frames)
{
    Fifo fifo;
    fifo.reset (48000.0);
    fifo.deviceChannels = 2;
    fifo.channels = 2;
    writeFrames (fifo, 2048, 0.5f, -0.5f);

    std::vector<float> out (960, 0.0f);
    Fifo::renderCallback (out.data(), 960, 1.0, &fifo);
    EXPECT_GE (fifo.getMinFill(), 4095.0f);
    EXPECT_EQ (fifo.getSkippedSamples(), (static_cast<int> (fifo.getMinFill()) - 3 * 960) & ~1);
}

// Ring channels written onto the card: a pair where the card has room, one channel on a one-channel
// card, the console's second pair at channels 3 and 4 through the chain.
TEST (AggregateDeviceFifo, RenderWritesOnlyTheCardsOwnChannels)
{
    struct Case
    {
        int cardChannels;
        bool mapped;
        int firstChannel;
        std::vector<float> frameOut; // one output frame after settling, 9 marks untouched
    };
    const Case cases[] = {
        { 2, false, 0, { 0.5f, -0.5f } },
        { 1, true, 0, { 0.5f } },
        { 4, true, 0, { 0.5f, -0.5f, 9.0f, 9.0f } },
        { 3, true, 2, { 9.0f, 9.0f, 0.5f } },
    };
    for (const auto& c : cases)
    {
        Fifo fifo;
        fifo.reset (48000.0);
        fifo.deviceChannels = c.cardChannels;
        fifo.channels = 2;
        fifo.mapped = c.mapped;
        fifo.firstChannel = c.firstChannel;
        writeFrames (fifo, 64, 0.5f, -0.5f);

        const auto a = static_cast<size_t> (c.cardChannels);
        std::vector<float> out (16 * a + 8, 9.0f);
        Fifo::renderCallback (out.data(), static_cast<unsigned> (16 * a), 1.0, &fifo);
        for (size_t ch = 0; ch < a; ++ch)
            EXPECT_EQ (out[8 * a + ch], c.frameOut[ch]) << c.cardChannels << " channels, channel " << ch;
        EXPECT_EQ (out[16 * a], 9.0f) << "nothing past the buffer";
    }

    // The console: its own pair at 1-2 and the second-output ring at 3-4 of one four-channel card.
    Fifo own, second;
    for (auto* f : { &own, &second })
    {
        f->reset (48000.0);
        f->deviceChannels = 4;
        f->channels = 2;
        f->mapped = true;
    }
    second.firstChannel = 2;
    own.next = &second;
    writeFrames (own, 64, 0.25f, -0.25f);
    writeFrames (second, 64, 0.75f, -0.75f);
    std::vector<float> out (64, 9.0f);
    Fifo::renderCallback (out.data(), 64, 1.0, &own);
    EXPECT_EQ ((std::vector<float> (out.begin() + 32, out.begin() + 36)), (std::vector<float> { 0.25f, -0.25f, 0.75f, -0.75f }));
}

TEST (AggregateDeviceFifo, CaptureTakesTheCarriedChannelsOfTheCard)
{
    struct Case
    {
        int cardChannels, channels;
        bool mapped;
        int firstChannel;
        std::vector<float> expected; // the first ring frame
    };
    const Case cases[] = {
        { 1, 1, false, 0, { 0.1f } },
        { 2, 2, false, 0, { 0.1f, 0.2f } },
        { 4, 2, true, 2, { 0.3f, 0.4f } },
        { 4, 1, true, 3, { 0.4f } },
        { 2, 2, true, 1, {} }, // channels 2 and 3 of a two-channel card do not exist
    };
    for (const auto& c : cases)
    {
        Fifo fifo;
        fifo.reset (48000.0);
        fifo.deviceChannels = c.cardChannels;
        fifo.channels = c.channels;
        fifo.mapped = c.mapped;
        fifo.firstChannel = c.firstChannel;

        std::vector<float> in;
        for (int f = 0; f < 8; ++f)
            for (int ch = 0; ch < c.cardChannels; ++ch)
                in.push_back (0.1f * static_cast<float> (ch + 1));
        Fifo::captureCallback (in.data(), static_cast<unsigned> (in.size()), 1.0, &fifo);

        EXPECT_EQ (fifo.getFill(), static_cast<int> (c.expected.size()) * 8) << c.cardChannels << "/" << c.firstChannel;
        std::vector<float> ring (c.expected.size() * 8, 0.0f);
        fifo.readInterleaved (ring.data(), static_cast<int> (ring.size()), 0);
        for (size_t i = c.expected.size(); i < ring.size(); ++i) // the first frame interpolates from zero
            EXPECT_FLOAT_EQ (ring[i], c.expected[i % c.expected.size()]) << c.cardChannels << "/" << c.firstChannel << " at " << i;
    }
}
