#pragma once

#include <atomic>

/** Calls of operator new in this test program so far (the program replaces the global allocation
    functions in AllocationCounter.cpp). */
extern std::atomic<long> allocationCount;
