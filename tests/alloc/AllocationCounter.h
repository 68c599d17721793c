#pragma once

#include <atomic>

/** Counts calls of the global operator new, which this test program replaces, in the calling thread
    alone: other threads of the process (the framework's timer and message threads) allocate when they
    like, so a count over every thread goes up now and then whatever the code under test does. */
namespace allocationcounter
{
long onThisThread();
} // namespace allocationcounter

/** A device callback that notes, on the thread calling it, how many allocations that thread had
    made: at the tenth call (the warm-up is behind it) and at the latest. */
struct ThreadAllocations
{
    std::atomic<int> calls { 0 };
    std::atomic<long> afterWarmUp { -1 };
    std::atomic<long> latest { -1 };

    static void callback (float* samples, unsigned count, double, void* context)
    {
        auto& self = *static_cast<ThreadAllocations*> (context);
        for (unsigned i = 0; i < count; ++i)
            samples[i] = samples[i] * 0.5f;
        const long now = allocationcounter::onThisThread();
        if (self.calls.fetch_add (1) == 10)
            self.afterWarmUp.store (now);
        self.latest.store (now);
    }
};
