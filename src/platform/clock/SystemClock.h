#pragma once

#include "Clock.h"

namespace platform::clock
{
/** The system's clock: JUCE's millisecond counter (monotonic, wraps at 2^32) and juce::Thread::sleep.
    One instance serves the whole program. */
class SystemClock final : public Clock
{
public:
    std::uint32_t nowMs() override;
    void sleepMs (int ms) override;

    /** The program's one system clock. */
    static SystemClock& instance() noexcept;
};
} // namespace platform::clock
