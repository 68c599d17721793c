#pragma once

#include "KsRateEstimate.h"

#include <platform/audio/PcmStream.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class RealtimeWorker;

/** How a streaming device exchanges samples: interleaved floats, the sample count of all channels, the
    smoothed rate ratio and the context given at construction. A render device's callback writes count
    floats, a capture device's reads them. Called on the device's worker thread. */
using KsDeviceCallback = void (*) (float* samples, unsigned count, double rateRatio, void* context);

/** One sound card's PCM streamed on a worker thread of its own, or, for a stream with cycles of its
    own (a card the sound server holds), on the stream's thread. After each restart the first
    warmUpBuffers buffers pass without the callback (render plays zeros, capture drops its input). The
    streaming thread allocates nothing: it moves one period at a time through a float block and a byte
    block of the device's own. A card that goes away ends the worker, and the device then reports itself
    vanished. restart, stop and destruction run on the owner's thread. */
class KsDevice : private platform::audio::PcmStream::PeriodClient
{
public:
    static constexpr std::uint32_t warmUpBuffers = 32;

    ~KsDevice() override;

    KsDevice (const KsDevice&) = delete;
    KsDevice& operator= (const KsDevice&) = delete;

    /** Samples of all channels in one buffer. */
    unsigned getBufferSamples() const noexcept { return static_cast<unsigned> (floats.size()); }
    /** One buffer's length in whole milliseconds; the worker waits at most four of them. */
    unsigned getBufferMilliseconds() const noexcept { return bufferMs; }
    platform::audio::PcmFormat getFormat() const noexcept { return pcm->getFormat(); }

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& n) { name = n; }

    /** From the start: rate estimate afresh, warm-up buffers, stream prepared, worker running. */
    void restart();
    /** Ends the worker and stops the stream. */
    void stop();

    /** True once the card went away; the worker has ended. */
    bool hasVanished() const noexcept { return vanished.load (std::memory_order_acquire) || pcm->isGone(); }
    /** Buffers the worker has processed since the last restart. */
    std::uint64_t getBuffersProcessed() const noexcept { return processed.load (std::memory_order_acquire); }
    std::uint32_t getXruns() const noexcept { return pcm->getXruns(); }

protected:
    KsDevice (std::unique_ptr<platform::audio::PcmStream> pcm, KsDeviceCallback callback, void* context);

    /** Moves one buffer through the PCM and the callback (not while silent), waiting at most timeoutMs. */
    virtual platform::audio::PcmStream::Transfer processBuffer (bool silent, int timeoutMs) = 0;

    std::unique_ptr<platform::audio::PcmStream> pcm;
    KsDeviceCallback callback;
    void* context;
    KsRateEstimate estimate;
    std::vector<float> floats;
    std::vector<std::uint8_t> bytes;

private:
    void run (const std::function<bool()>& shouldExit);
    void periodDue (std::int64_t ticks) noexcept override;
    /** One buffer moved (or not) at tick now; false once the card is gone. */
    bool step (int timeoutMs, std::int64_t now);

    juce::String name;
    unsigned bufferMs;
    std::atomic<std::uint32_t> silentBuffers { 0 };
    std::atomic<std::uint64_t> processed { 0 };
    std::atomic<bool> vanished { false };
    std::unique_ptr<RealtimeWorker> worker; // null for a self-clocked stream
};
