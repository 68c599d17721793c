#pragma once

#include "KsRateEstimate.h"

#include <platform/audio/AlsaPcm.h>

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

/** One sound card's PCM streamed on a worker thread of its own. After each restart the first
    warmUpBuffers buffers pass without the callback (render plays zeros, capture drops its input). The
    worker allocates nothing: it moves one period at a time through a float block and a byte block of the
    device's own. A card that goes away ends the worker, and the device then reports itself vanished.
    restart, stop and destruction run on the owner's thread. */
class KsDevice
{
public:
    static constexpr std::uint32_t warmUpBuffers = 32;

    virtual ~KsDevice();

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
    bool hasVanished() const noexcept { return vanished.load (std::memory_order_acquire); }
    /** Buffers the worker has processed since the last restart. */
    std::uint64_t getBuffersProcessed() const noexcept { return processed.load (std::memory_order_acquire); }
    std::uint32_t getXruns() const noexcept { return pcm->getXruns(); }

protected:
    KsDevice (std::unique_ptr<platform::audio::AlsaPcm> pcm, KsDeviceCallback callback, void* context);

    /** Moves one buffer through the PCM and the callback (not while silent), waiting at most timeoutMs. */
    virtual platform::audio::AlsaPcm::Transfer processBuffer (bool silent, int timeoutMs) = 0;

    std::unique_ptr<platform::audio::AlsaPcm> pcm;
    KsDeviceCallback callback;
    void* context;
    KsRateEstimate estimate;
    std::vector<float> floats;
    std::vector<std::uint8_t> bytes;

private:
    void run (const std::function<bool()>& shouldExit);

    juce::String name;
    unsigned bufferMs;
    std::atomic<std::uint32_t> silentBuffers { 0 };
    std::atomic<std::uint64_t> processed { 0 };
    std::atomic<bool> vanished { false };
    std::unique_ptr<RealtimeWorker> worker;
};
