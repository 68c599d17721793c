#include "AggregateDeviceFifo.h"

#include <algorithm>

namespace
{
// Resampled frames are gathered here and written to the ring in runs, so a card buffer costs a few
// index updates rather than one per frame.
constexpr int chunkFrames = 256;
} // namespace

AggregateDevice::Fifo::Fifo() : SampleRing (2) {}

void AggregateDevice::Fifo::reset (double rate)
{
    SampleRing::reset();
    skippedSamples.store (0, std::memory_order_relaxed);
    overflowFrames.store (0, std::memory_order_relaxed);
    minFill = 4096.0f;
    avgFill = 0.0f;
    ratio.store (1.0, std::memory_order_relaxed);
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
    avgFill = avgFill > 1.0f ? 0.999f * avgFill + 0.0009999871f * t : t;
}

void AggregateDevice::Fifo::updateRatio (double x, bool render) noexcept
{
    const auto r = ratio.load (std::memory_order_relaxed);
    const auto c = r * sampleRate * 30.0;
    const auto held = static_cast<double> (avgFill) - x + c;
    const auto target = render ? held / c : c / held;
    ratio.store (std::clamp (0.99 * r + 0.01 * target, minRatio, maxRatio), std::memory_order_relaxed);
}

void AggregateDevice::Fifo::driftStep (int frames, bool reconfiguring) noexcept
{
    updateFillStatistics (static_cast<float> (estimatedFill()));
    updateRatio (2.5 * frames, false);
    skipAheadCapture (frames, reconfiguring);
}

void AggregateDevice::Fifo::skipAheadCapture (int frames, bool reconfiguring) noexcept
{
    const auto queued = getFill() / ringChannels;
    if (queued >= frames * (reconfiguring ? 3 : 7))
        skippedSamples.fetch_add (skip ((queued - frames * (reconfiguring ? 2 : 3)) * channels), std::memory_order_relaxed);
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
    if (lowest >= 7 * ringSamples)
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
