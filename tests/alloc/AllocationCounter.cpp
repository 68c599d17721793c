/*
 * Replaces the global operator new and delete with malloc and free and counts calls of new in a
 * thread-local integer, so callers compare two readings taken on the same thread.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local long threadAllocations = 0;
} // namespace

namespace allocationcounter
{
long onThisThread() { return threadAllocations; }
} // namespace allocationcounter

void* operator new (std::size_t size)
{
    ++threadAllocations;
    // malloc (0) may return null, which would be taken for a failure.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
