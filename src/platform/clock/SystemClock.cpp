/*
 * Backs the clock with JUCE's counter and sleep, and turns a null clock into one shared instance,
 * built on first use with thread-safe initialisation.
 */
#include "SystemClock.h"

#include <juce_core/juce_core.h>

namespace platform::clock
{
std::uint32_t SystemClock::nowMs()
{
    return juce::Time::getMillisecondCounter();
}

void SystemClock::sleepMs (int ms)
{
    juce::Thread::sleep (ms);
}

SystemClock& SystemClock::instance() noexcept
{
    static SystemClock clock;
    return clock;
}

Clock& Clock::orSystem (Clock* clock) noexcept
{
    return clock != nullptr ? *clock : SystemClock::instance();
}
} // namespace platform::clock
