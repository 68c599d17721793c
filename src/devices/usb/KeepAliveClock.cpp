#include "KeepAliveClock.h"

#include <chrono>

std::int64_t KeepAliveClock::nowMs() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}
