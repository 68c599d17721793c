#include "AggregateDeviceFifo.h"

#include <algorithm>

namespace
{
// Resampled frames are gathered here and written to the ring in runs, so a card buffer costs a few
// index updates rather than one per frame.
constexpr int chunkFrames = 256;

// The proportional step alone needs 1440 samples of fill error to hold a card 1000 ppm off the
// clock, more than a slow capture card or a fast render card can leave below the target. So the step
// works around a centre ratio that learns what the card needs: it follows the slope of the average
// fill (a rising fill means the ratio is off by that much, in samples per block) and, slowly, the
// ratio itself, which takes the remaining error out of the fill. Gains per controller step, chosen
// by simulation so that a card 1000 ppm off either way settles at 240 and 480 frames without ringing.
constexpr double centreFromRatio = 5.0e-4;
constexpr double centreFromSlope = 5.0e-4;

// A skip-ahead or trim threshold in frames, capped where a ring of ringFrames frames can still take
// one more block: at 480 frames seven blocks (or five) are more than the ring holds.
int cutThreshold (int blocks, int frames, int ringFrames)
{
    return std::min (blocks * frames, ringFrames - frames);
}
} // namespace

AggregateDevice::Fifo::Fifo() : SampleRing (2) {}

void AggregateDevice::Fifo::reset (double rate)
{
    SampleRing::reset();
    skippedSamples.store (0, std::memory_order_relaxed);
    overflowFrames.store (0, std::memory_order_relaxed);
    minFill = 4096.0f;
    avgFill = 0.0f;
    avgFillStep = 0.0f;
    shortfall = 0.0f;
    ratio.store (1.0, std::memory_order_relaxed);
    centreRatio = 1.0;
    sampleRate = rate;
    resampler.reset (1.0f);
    deviceName = {};
    mapped = false;
    firstChannel = 0;
    next = nullptr;
    deviceChannels = 0;
    channels = 0;
}

void AggregateDevice::Fifo::updateFillStatistics (float t) noexcept
{
    minFill = t < minFill ? t : 0.99f * minFill + 0.00999999f * t;
    const auto before = avgFill;
    avgFill = avgFill > 1.0f ? 0.999f * avgFill + 0.0009999871f * t : t;
    avgFillStep = before > 1.0f ? avgFill - before : 0.0f;
}

void AggregateDevice::Fifo::updateRatio (double x, bool render) noexcept
{
    const auto r = ratio.load (std::memory_order_relaxed);
    const auto c = r * sampleRate * 30.0;
    const auto held = static_cast<double> (avgFill) - x + c;
    const auto target = centreRatio * (render ? held / c : c / held);
    const auto stepped = std::clamp (0.99 * r + 0.01 * target, minRatio, maxRatio);
    ratio.store (stepped, std::memory_order_relaxed);

    // The target is 2.5 blocks, so a block holds x / 2.5 samples. A capture ring fills when its
    // ratio is too high, a render ring when its ratio is too low.
    const auto slope = static_cast<double> (avgFillStep) * 2.5 / std::max (x, 1.0);
    centreRatio += centreFromRatio * (stepped - centreRatio) + (render ? slope : -slope) * centreFromSlope;
    centreRatio = std::clamp (centreRatio, minRatio, maxRatio);
}


void AggregateDevice::Fifo::driftStep (int frames, bool whileReconfiguring) noexcept
{
    // A read that comes up short leaves a block of silence pending, and the ring refills by that
    // block without the card delivering it: a card too slow for the clock then keeps the ring near
    // the target through an underrun every few seconds, and the controller never sees it. The
    // shortfall is remembered, fading at the average's own rate, and counted against the fill.
    const auto blockSamples = frames * std::max (channels, 1);
    if (getFill() < blockSamples)
        shortfall += static_cast<float> (blockSamples);
    updateFillStatistics (std::max (static_cast<float> (estimatedFill()) - shortfall, 0.0f));
    shortfall *= 0.999f;
    // The target is 2.5 blocks of the ring's own samples: counted in frames it is 1.25 blocks of a
    // stereo ring, less than the fill estimate's phase term can add, and the reads run dry.
    updateRatio (2.5 * blockSamples, false);
    skipAheadCapture (frames, whileReconfiguring);
}

void AggregateDevice::Fifo::skipAheadCapture (int frames, bool whileReconfiguring) noexcept
{
    const auto queued = getFill() / ringChannels;
    if (queued >= cutThreshold (whileReconfiguring ? 3 : 7, frames, capacity / ringChannels))
        skippedSamples.fetch_add (skip ((queued - frames * (whileReconfiguring ? 2 : 3)) * channels), std::memory_order_relaxed);
}

void AggregateDevice::Fifo::captureCallback (float* samples, unsigned count, double, void* context)
{
    for (auto* fifo = static_cast<Fifo*> (context); fifo != nullptr; fifo = fifo->next)
        fifo->capture (samples, count);
}

void AggregateDevice::Fifo::renderCallback (float* samples, unsigned count, double, void* context)
{
    for (auto* fifo = static_cast<Fifo*> (context); fifo != nullptr; fifo = fifo->next)
        fifo->render (samples, count);
}

void AggregateDevice::Fifo::capture (const float* samples, unsigned count) noexcept
{
    if (deviceChannels <= 0 || channels <= 0 || channels > 2)
        return;

    const auto frames = static_cast<int> (count / static_cast<unsigned> (deviceChannels));
    resampler.setStep (static_cast<float> (ratio.load (std::memory_order_relaxed)));

    if (getFree() < frames)
    {
        overflowFrames.fetch_add (frames, std::memory_order_relaxed);
        return;
    }

    // Which card samples feed the ring: a range of a wider card, or the card's own one or two.
    int first = 0, stride = channels;
    if (mapped)
    {
        if (firstChannel < 0 || firstChannel + channels > deviceChannels)
            return; // the carried channels lie outside the card's frames
        first = firstChannel;
        stride = deviceChannels;
    }
    else if (channels == 2 && deviceChannels < 2)
        return;

    const bool stereo = channels == 2;
    float left[chunkFrames], right[chunkFrames];
    int queued = 0;
    auto flush = [&]
    {
        if (stereo)
            writeStereo (left, right, queued);
        else
            writeInterleaved (left, queued);
        queued = 0;
    };

    auto& rs = resampler;
    for (int i = 0; i < frames; ++i)
    {
        const auto* frame = samples + first + stride * i;
        rs.previousLeft = rs.currentLeft;
        rs.currentLeft = frame[0];
        if (stereo)
        {
            rs.previousRight = rs.currentRight;
            rs.currentRight = frame[1];
        }

        rs.phase += rs.step;
        while (rs.phase >= 1.0f)
        {
            rs.phase -= 1.0f;
            const auto weight = 1.0f - rs.phase * rs.inverseStep;
            left[queued] = rs.previousLeft + (rs.currentLeft - rs.previousLeft) * weight;
            right[queued] = rs.previousRight + (rs.currentRight - rs.previousRight) * weight;
            if (++queued == chunkFrames)
                flush();
        }
    }
    if (queued > 0)
        flush();
}

void AggregateDevice::Fifo::render (float* samples, unsigned count) noexcept
{
    const auto a = deviceChannels;
    if (a <= 0)
        return;

    const auto frames = static_cast<int> (count / static_cast<unsigned> (a));
    resampler.setStep (static_cast<float> (ratio.load (std::memory_order_relaxed)));

    // The ring holds two samples per frame whatever the card's width, so the target and the
    // thresholds are counted in the ring's own samples.
    const auto ringSamples = frames * 2;
    updateFillStatistics (static_cast<float> (estimatedFill()));
    updateRatio (2.5 * ringSamples, true);

    const auto lowest = static_cast<int> (minFill);
    if (lowest >= cutThreshold (7, ringSamples, capacity))
        skippedSamples.fetch_add (skip ((lowest - 3 * ringSamples) & ~1), std::memory_order_relaxed);

    // Where the frames go on the card: a pair, one channel (a one-channel card), or nothing.
    int first = 0, width = 2;
    if (mapped)
    {
        first = firstChannel;
        width = std::clamp (a - firstChannel, 0, 2);
    }
    else if (a < 2)
        width = std::min (a, 1);

    auto r = readIndex.load (std::memory_order_relaxed);
    auto pairs = fillBetween (writeIndex.load (std::memory_order_acquire), r) / 2;

    auto& rs = resampler;
    for (int i = 0; i < frames; ++i)
    {
        rs.phase += rs.step;
        while (rs.phase >= 1.0f)
        {
            rs.phase -= 1.0f;
            rs.previousLeft = rs.currentLeft;
            rs.previousRight = rs.currentRight;
            if (pairs > 0)
            {
                auto& l = storage[r & storageMask];
                auto& rr = storage[(r + 1) & storageMask];
                rs.currentLeft = l;
                rs.currentRight = rr;
                l = rr = 0.0f;
                r += 2;
                --pairs;
            }
            else
                rs.currentLeft = rs.currentRight = 0.0f;
        }

        auto* frame = samples + first + a * i;
        if (width >= 1)
            frame[0] = rs.previousLeft + (rs.currentLeft - rs.previousLeft) * rs.phase;
        if (width == 2)
            frame[1] = rs.previousRight + (rs.currentRight - rs.previousRight) * rs.phase;
    }
    readIndex.store (r & indexMask, std::memory_order_release);
}
