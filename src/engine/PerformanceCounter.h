#pragma once

#include <atomic>
#include <cstdint>

/** The audio clock's time base: a 10 MHz count of the monotonic clock, so that one tick is 100 ns and
    10000 ticks are 1 ms. Reading it goes through the vDSO and never enters the kernel, so the audio
    thread and the device threads may read it. Tests replace the source with their own time. */
class PerformanceCounter
{
public:
    static constexpr std::int64_t frequency = 10'000'000;

    /** A replacement time source; null restores the monotonic clock. */
    using Source = std::int64_t (*)();

    static std::int64_t now() noexcept;
    /** The monotonic clock itself, whatever source is set. */
    static std::int64_t monotonic() noexcept;
    /** Set while no audio or device thread runs. */
    static void setSource (Source source) noexcept;

private:
    static std::atomic<Source> source;
};
