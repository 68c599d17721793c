#pragma once

/** Counts calls of the global operator new, which this test program replaces: in all threads, and in
    the calling thread alone. */
namespace allocationcounter
{
long total();
long onThisThread();
} // namespace allocationcounter
