#include <sync/Property_Base.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (Property_BaseAllocation, SetOnScalarsAllocatesNothing)
{
    LocalProperty<int> i (0);
    LocalProperty<float> f (0.0f);
    int sink = 0;
    i.changed.connect ([&] (int v) { sink += v; });
    i.before.connect ([&] (int v) { sink -= v; });
    f.changed.connect ([&] (float v) { sink += (int) v; });

    const long start = allocations.load();
    for (int n = 1; n <= 1000; ++n)
    {
        i.set (n);
        i.set (n);
        f.set ((float) n * 0.5f);
    }

    EXPECT_EQ (allocations.load() - start, 0);
    EXPECT_EQ (i.value, 1000);

    // the counter itself sees allocations
    auto* probe = new std::vector<int> (100);
    EXPECT_GT (allocations.load() - start, 0);
    delete probe;
}
