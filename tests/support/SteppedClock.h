#pragma once

#include <platform/clock/Clock.h>

#include <atomic>
#include <cstdint>

namespace testsupport
{
/** A clock that moves only when a test moves it: jobs given it measure their time limits in the
    test's steps, and their sleeps advance it at once instead of waiting. Starts at startMs (near the
    wrap of the 32-bit tick by choice, so that the jobs' unsigned differences are tried). Any thread.
    Header-only: its users link mixora_platform_clock. */
class SteppedClock final : public platform::clock::Clock
{
public:
    explicit SteppedClock (std::uint32_t startMs = 0xFFFF0000u) : now (startMs) {}

    std::uint32_t nowMs() override { return now.load(); }
    void sleepMs (int ms) override { advance (static_cast<std::uint32_t> (ms > 0 ? ms : 0)); }

    void advance (std::uint32_t ms) { now.fetch_add (ms); }

private:
    std::atomic<std::uint32_t> now;
};
} // namespace testsupport
