/*
 * Counts time in 100 ns ticks from the monotonic clock, or from a replacement function when one is
 * set.
 */
#include "PerformanceCounter.h"

#include <time.h>

std::atomic<PerformanceCounter::Source> PerformanceCounter::source { nullptr };

std::int64_t PerformanceCounter::monotonic() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    // 1 s and 250 ns give 10000002 ticks; the rest is dropped.
    return static_cast<std::int64_t> (t.tv_sec) * frequency + t.tv_nsec / 100;
}

std::int64_t PerformanceCounter::now() noexcept
{
    if (auto* s = source.load (std::memory_order_acquire))
        return s();
    return monotonic();
}

void PerformanceCounter::setSource (Source s) noexcept
{
    source.store (s, std::memory_order_release);
}
