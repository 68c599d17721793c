/*
 * Checks that setting int and float properties with listeners connected allocates nothing on the
 * calling thread.
 */
#include "AllocationCounter.h"

#include <sync/Property_Base.h>

#include <gtest/gtest.h>

#include <vector>

TEST (Property_BaseAllocation, SetOnScalarsAllocatesNothing)
{
    LocalProperty<int> i (0);
    LocalProperty<float> f (0.0f);
    int sink = 0;
    // Listeners are connected before the first counter reading, so only the cost of set is
    // measured.
    i.changed.connect ([&] (int v) { sink += v; });
    i.before.connect ([&] (int v) { sink -= v; });
    f.changed.connect ([&] (float v) { sink += (int) v; });

    const long start = allocationcounter::onThisThread();
    for (int n = 1; n <= 1000; ++n)
    {
        i.set (n);
        // Repeating the value covers the path where nothing changes.
        i.set (n);
        f.set ((float) n * 0.5f);
    }

    EXPECT_EQ (allocationcounter::onThisThread() - start, 0);
    EXPECT_EQ (i.value, 1000);

    // the counter itself sees allocations
    auto* probe = new std::vector<int> (100);
    EXPECT_GT (allocationcounter::onThisThread() - start, 0);
    delete probe;
}
