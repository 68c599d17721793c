#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Interleaved float samples handed from one thread to another: a device thread and the audio clock.
    Single producer, single consumer, no lock, after the model of juce::AbstractFifo: the write index
    and the time of the last write are atomics that only the producer stores, the read index one that
    only the consumer stores (skip-ahead and trim included); the samples are copied outside any
    ordering and published by the index store (release) that follows them. Indexes run modulo 8192
    over 4096 samples, so a full ring and an empty one differ. Nothing here allocates, locks or enters
    the kernel.

    reset touches both indexes: call it only while neither side runs (the device set's rebuild, with
    the ring's devices stopped, under the aggregate device's lock). */
class SampleRing
{
public:
    static constexpr int capacity = 4096;
    static constexpr std::uint32_t indexMask = 8191;
    static constexpr std::uint32_t storageMask = capacity - 1;

    /** ringChannels: the channel count that frame arithmetic uses (1 or 2). */
    explicit SampleRing (int ringChannels = 2);
    virtual ~SampleRing() = default;

    SampleRing (const SampleRing&) = delete;
    SampleRing& operator= (const SampleRing&) = delete;

    /** Indexes, pending silence and state to 0, storage zeroed. Neither side may run. */
    void reset();

    // Producer side.
    /** Writes min(count, free) samples, each cleaned (NaN to 0, others clamped to [-1, 1]); a null
        source writes zeros. The rest is dropped. */
    void writeInterleaved (const float* values, int count);
    /** Interleaves min(frames, free / 2) frames of two planes, without cleaning. */
    void writeStereo (const float* left, const float* right, int frames);

    // Consumer side.
    /** count samples into destination: pending silence first, then what the ring holds; on an
        underrun the tail is zeroed and silenceAfterUnderrun samples of silence are left pending. */
    void readInterleaved (float* destination, int count, int silenceAfterUnderrun);
    /** frames frames de-interleaved into two planes, with pending silence as readInterleaved; on an
        underrun silenceFramesAfterUnderrun frames of silence are left pending. */
    void readStereo (float* left, float* right, int frames, int silenceFramesAfterUnderrun);
    /** The fill, plus the samples the producer should have added since its last write when it wrote
        within the last two periods. */
    int estimatedFill() const noexcept;
    /** Keeps two blocks when five (three while reconfiguring) or more are queued, or when the ring
        has no room for one more block. */
    void trim (int frames, bool reconfiguring);
    /** Drops up to samples queued samples, never more than the ring holds; returns the count dropped. */
    int skip (int samples) noexcept;

    /** Samples queued, as the calling side sees them. */
    int getFill() const noexcept;
    int getFree() const noexcept { return capacity - getFill(); }
    int getRingChannels() const noexcept { return ringChannels; }
    /** Samples of silence still owed to the consumer (consumer side). */
    int getPendingSilence() const noexcept { return pendingSilence; }
    int getState() const noexcept { return state.load (std::memory_order_relaxed); }

    /** The producer's expected write interval (100-ns units, 0 = unknown) and samples per write. Set
        on the message thread while the clock is stopped; read by the consumer. */
    void setPeriod (std::int64_t period100ns, int samplesPerPeriod) noexcept;

protected:
    std::uint32_t fillBetween (std::uint32_t write, std::uint32_t read) const noexcept { return (write - read) & indexMask; }

    // Written by the producer (write index, time) or the consumer (read index); see the class comment.
    std::atomic<std::uint32_t> writeIndex { 0 };
    std::atomic<std::uint32_t> readIndex { 0 };
    std::atomic<std::int64_t> lastWriteTime { 0 };
    std::atomic<std::int64_t> period { 0 };
    std::atomic<int> samplesPerPeriod { 0 };
    std::atomic<int> state { 0 };

    const int ringChannels;
    int pendingSilence = 0; // consumer only
    std::array<float, capacity> storage {};
};
