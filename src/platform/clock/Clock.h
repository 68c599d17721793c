#pragma once

#include <cstdint>

namespace platform::clock
{
/** The time source of every long job that measures a time limit or waits between steps (downloads,
    firmware updates, backups): a 32-bit millisecond tick and a sleep. The program uses the system's
    (SystemClock); tests hand in a clock they step themselves. A job takes a Clock* and uses
    Clock::orSystem on it, so null means the system's. Implementations are safe to call from any
    thread. */
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds on a counter that wraps at 2^32; only differences of two readings mean anything
        (elapsedMs). */
    virtual std::uint32_t nowMs() = 0;

    /** Blocks the calling thread for about ms milliseconds (a test clock may only advance itself). */
    virtual void sleepMs (int ms) = 0;

    /** Milliseconds from since to now by unsigned difference, so a wrap of the counter in between is
        harmless (as long as less than 2^32 ms passed). */
    static constexpr std::uint32_t elapsedMs (std::uint32_t since, std::uint32_t now) noexcept { return now - since; }

    /** clock, or the system's clock when it is null. */
    static Clock& orSystem (Clock* clock) noexcept;
};
} // namespace platform::clock
