/*
 * Streams a card one period at a time through a single routine, step, called either by the
 * worker's loop or by the stream's own cycle. step moves a buffer, counts down the warm-up, feeds
 * the rate estimate and reports whether the card is still there. The atomics carry progress and
 * loss of the card to other threads.
 */
#include "KsDevice.h"

#include "RealtimeWorker.h"

#include <chrono>

namespace
{
std::int64_t ticksNow()
{
    using Tick = std::chrono::duration<std::int64_t, std::ratio<1, KsRateEstimate::ticksPerSecond>>;
    return std::chrono::duration_cast<Tick> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// pcm is declared first because the members after it are sized from it: 480 frames of 2 channels
// at 48 kHz give 960 floats, 1920 bytes in 16-bit format and 10 ms.
KsDevice::KsDevice (std::unique_ptr<platform::audio::PcmStream> p, KsDeviceCallback cb, void* ctx)
    : pcm (std::move (p)),
      callback (cb),
      context (ctx),
      estimate (static_cast<double> (pcm->getRate())),
      floats (static_cast<std::size_t> (pcm->getPeriodFrames()) * pcm->getChannels()),
      bytes (floats.size() * pcm->getBytesPerSample()),
      bufferMs (static_cast<unsigned> (floats.size() * 1000u / (pcm->getChannels() * pcm->getRate())))
{
    if (pcm->isSelfClocked())
        pcm->setPeriodClient (this);
    else
        worker = std::make_unique<RealtimeWorker> ("SoundCardStream", [this] (const auto& exit) { run (exit); });
}

KsDevice::~KsDevice()
{
    stop();
}

void KsDevice::restart()
{
    // The worker must have ended before the estimate and counters it writes are reset. If prepare
    // fails, the device counts as vanished and no worker starts.
    stop();
    estimate.restart();
    silentBuffers.store (warmUpBuffers, std::memory_order_relaxed);
    processed.store (0, std::memory_order_relaxed);
    vanished.store (! pcm->prepare(), std::memory_order_release);
    if (! hasVanished() && worker != nullptr)
        worker->start();
}

void KsDevice::stop()
{
    // Worker first, so that it is not in the middle of a transfer when the stream is dropped.
    if (worker != nullptr)
        worker->stop();
    pcm->drop();
}

void KsDevice::run (const std::function<bool()>& shouldExit)
{
    // bufferMs is rounded down and can be 0 for very short periods; the wait is then 1 ms.
    const int timeoutMs = static_cast<int> (std::max (4u * bufferMs, 1u));
    while (! shouldExit())
        if (! step (timeoutMs, ticksNow()))
            return;
}

void KsDevice::periodDue (std::int64_t ticks) noexcept
{
    // The stream's own cycle: the period is there (capture) or has room (render), so nothing waits,
    // and the rate is measured against the stream's clock rather than against when we woke.
    step (0, ticks);
}

bool KsDevice::step (int timeoutMs, std::int64_t now)
{
    // Read once, so the buffer that passes silently is also the one counted off below.
    const bool silent = silentBuffers.load (std::memory_order_relaxed) > 0;
    const auto result = processBuffer (silent, timeoutMs);
    if (result == platform::audio::PcmStream::Transfer::gone)
    {
        vanished.store (true, std::memory_order_release);
        return false;
    }
    // Nothing was moved, so nothing is counted; the worker's loop goes on and checks for exit
    // again.
    if (result == platform::audio::PcmStream::Transfer::timedOut)
        return true;

    if (silent)
        silentBuffers.fetch_sub (1, std::memory_order_relaxed);
    estimate.onBuffer (now, getBufferSamples());
    processed.fetch_add (1, std::memory_order_release);
    return true;
}
