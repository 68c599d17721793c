/*
 * Carries float samples from one writing thread to one reading thread through a fixed ring. A
 * write copies at most the free space and then publishes the new write index; a read hands out
 * owed silence first, then queued samples, then zeros, and gives the slots back by storing the
 * read index. An underrun leaves silence owed, so the ring can refill before its samples are heard
 * again. estimatedFill extrapolates the level between writes, while trim uses the measured one and
 * drops the surplus through skip.
 */
#include "SampleRing.h"

#include "PerformanceCounter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
float clean (float x) noexcept
{
    // NaN has to be caught first: it compares false against both bounds, so std::clamp would pass
    // it through.
    if (std::isnan (x))
        return 0.0f;
    return std::clamp (x, -1.0f, 1.0f);
}
} // namespace

SampleRing::SampleRing (int channels) : ringChannels (channels == 1 ? 1 : 2) {}

void SampleRing::reset()
{
    writeIndex.store (0, std::memory_order_relaxed);
    readIndex.store (0, std::memory_order_relaxed);
    pendingSilence = 0;
    state.store (0, std::memory_order_relaxed);
    storage.fill (0.0f);
}

int SampleRing::getFill() const noexcept
{
    // The masked difference stays right after the write index has wrapped: write 100 and read 8100
    // give 192.
    return static_cast<int> (fillBetween (writeIndex.load (std::memory_order_acquire), readIndex.load (std::memory_order_acquire)));
}

void SampleRing::setPeriod (std::int64_t p, int samples) noexcept
{
    period.store (p, std::memory_order_relaxed);
    samplesPerPeriod.store (samples, std::memory_order_relaxed);
}

void SampleRing::writeInterleaved (const float* values, int count)
{
    const auto w = writeIndex.load (std::memory_order_relaxed);
    const auto r = readIndex.load (std::memory_order_acquire);
    const auto free = capacity - static_cast<int> (fillBetween (w, r));
    const auto n = std::clamp (count, 0, free);

    // Indexes run to 8191 but slots only to 4095, so index 4100 lands in slot 4.
    for (int i = 0; i < n; ++i)
        storage[(w + static_cast<std::uint32_t> (i)) & storageMask] = values != nullptr ? clean (values[i]) : 0.0f;

    writeIndex.store ((w + static_cast<std::uint32_t> (n)) & indexMask, std::memory_order_release);
    lastWriteTime.store (PerformanceCounter::now(), std::memory_order_release);
}

void SampleRing::writeStereo (const float* left, const float* right, int frames)
{
    const auto w = writeIndex.load (std::memory_order_relaxed);
    const auto r = readIndex.load (std::memory_order_acquire);
    const auto free = capacity - static_cast<int> (fillBetween (w, r));
    // Two samples go in per frame whatever ringChannels says, so room is counted in pairs.
    const auto n = std::clamp (frames, 0, free / 2);

    auto index = w;
    for (int i = 0; i < n; ++i)
    {
        storage[index & storageMask] = left[i];
        storage[(index + 1) & storageMask] = right[i];
        index += 2;
    }

    writeIndex.store (index & indexMask, std::memory_order_release);
    lastWriteTime.store (PerformanceCounter::now(), std::memory_order_release);
}

void SampleRing::readInterleaved (float* destination, int count, int silenceAfterUnderrun)
{
    count = std::max (count, 0);
    int done = 0;
    if (pendingSilence > 0)
    {
        done = std::min (count, pendingSilence);
        std::fill (destination, destination + done, 0.0f);
        pendingSilence -= done;
    }

    const auto wanted = count - done;
    if (wanted == 0)
        return;

    const auto r = readIndex.load (std::memory_order_relaxed);
    const auto fill = static_cast<int> (fillBetween (writeIndex.load (std::memory_order_acquire), r));
    int copied = wanted;
    if (fill < wanted)
    {
        // With count 480, fill 300 and silenceAfterUnderrun 960, this call copies 300 samples and
        // zeroes 180. The next two calls of 480 then return silence without touching the ring,
        // which gives the producer time to queue samples.
        pendingSilence = std::max (silenceAfterUnderrun, 0);
        copied = fill;
    }

    for (int i = 0; i < copied; ++i)
    {
        auto& s = storage[(r + static_cast<std::uint32_t> (i)) & storageMask];
        destination[done + i] = s;
        s = 0.0f;
    }
    std::fill (destination + done + copied, destination + count, 0.0f);
    readIndex.store ((r + static_cast<std::uint32_t> (copied)) & indexMask, std::memory_order_release);
}

void SampleRing::readStereo (float* left, float* right, int frames, int silenceFramesAfterUnderrun)
{
    frames = std::max (frames, 0);
    int done = 0;
    if (pendingSilence > 0)
    {
        // Silence is owed in samples, not frames: on a two-channel ring 600 owed samples cover 300
        // of 480 frames, and the other 180 come from the ring.
        const auto samples = std::min (frames * ringChannels, pendingSilence);
        done = samples / ringChannels;
        std::fill (left, left + done, 0.0f);
        std::fill (right, right + done, 0.0f);
        pendingSilence -= samples;
    }

    const auto wanted = frames - done;
    if (wanted == 0)
        return;

    const auto r = readIndex.load (std::memory_order_relaxed);
    const auto fill = static_cast<int> (fillBetween (writeIndex.load (std::memory_order_acquire), r));
    // Only whole pairs are taken; with 5 samples queued, 2 frames are read and the odd sample
    // stays.
    const auto available = fill / 2;
    int copied = wanted;
    if (available < wanted)
    {
        pendingSilence = std::max (silenceFramesAfterUnderrun, 0) * ringChannels;
        copied = available;
    }

    auto index = r;
    for (int i = 0; i < copied; ++i)
    {
        auto& l = storage[index & storageMask];
        auto& rr = storage[(index + 1) & storageMask];
        left[done + i] = l;
        right[done + i] = rr;
        l = rr = 0.0f;
        index += 2;
    }
    std::fill (left + done + copied, left + frames, 0.0f);
    std::fill (right + done + copied, right + frames, 0.0f);
    readIndex.store (index & indexMask, std::memory_order_release);
}

int SampleRing::estimatedFill() const noexcept
{
    auto fill = getFill();
    const auto p = period.load (std::memory_order_relaxed);
    if (p > 0)
    {
        const auto elapsed = PerformanceCounter::now() - lastWriteTime.load (std::memory_order_acquire);
        // Halfway through a period of 960 samples this adds 480. The product is formed in 64 bits
        // before the division so it does not overflow int. Past two periods the producer may have
        // stalled, so the plain fill is returned.
        if (elapsed >= 0 && elapsed <= 2 * p)
            fill += static_cast<int> (static_cast<std::int64_t> (samplesPerPeriod.load (std::memory_order_relaxed)) * elapsed / p);
    }
    return fill;
}

int SampleRing::skip (int samples) noexcept
{
    const auto r = readIndex.load (std::memory_order_relaxed);
    const auto fill = static_cast<int> (fillBetween (writeIndex.load (std::memory_order_acquire), r));
    const auto n = std::clamp (samples, 0, fill);
    readIndex.store ((r + static_cast<std::uint32_t> (n)) & indexMask, std::memory_order_release);
    return n;
}

void SampleRing::trim (int frames, bool reconfiguring)
{
    // At 480 frames five stereo blocks are more than the ring holds: then a ring too full for one
    // more block is trimmed.
    const auto queued = getFill() / ringChannels;
    // For stereo blocks of 256 frames the limit is min(1280, 1792): 1300 queued frames lose 788
    // and 512 remain. When two blocks exceed what is queued the difference is negative, and skip
    // clamps it to nothing.
    if (queued >= std::min (frames * (reconfiguring ? 3 : 5), capacity / ringChannels - frames))
        skip ((queued - 2 * frames) * ringChannels);
}
