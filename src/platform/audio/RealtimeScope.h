#pragma once

// The real-time sanitizer's runtime (the build of scripts/rtsan links it into every program): between
// enter and exit it reports every allocation, lock and blocking system call the thread makes; off and
// on bracket a call it must let through.
#if MIXORA_REALTIME_SANITIZER
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();
extern "C" void __rtsan_off();
extern "C" void __rtsan_on();
#endif

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace platform::audio
{
/** Flushes denormal floats to zero on the calling thread while it lives (flush-to-zero and
    denormals-are-zero), restoring the thread's previous mode afterwards. Decaying reverb and filter
    tails otherwise reach the denormal range, where every operation costs a hundred times more. */
class DenormalFlush
{
public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalFlush() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | flushBits); }
    ~DenormalFlush() { _mm_setcsr (saved); }

private:
    static constexpr unsigned flushBits = 0x8040;   // FTZ (bit 15) and DAZ (bit 6)
    unsigned saved;
#elif defined(__aarch64__)
    DenormalFlush() noexcept
    {
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        const unsigned long flushed = saved | (1ul << 24);   // FZ
        asm volatile ("msr fpcr, %0" : : "r"(flushed));
    }
    ~DenormalFlush() { asm volatile ("msr fpcr, %0" : : "r"(saved)); }

private:
    unsigned long saved;
#else
    DenormalFlush() noexcept {}
#endif

public:
    DenormalFlush (const DenormalFlush&) = delete;
    DenormalFlush& operator= (const DenormalFlush&) = delete;
};

/** Marks a real-time entry point for its lifetime: the clock's pass, the mixer's render, a sound
    card's or a virtual endpoint's process call. Everything the thread does inside must not allocate,
    lock or wait; the build of scripts/rtsan fails on the first call that does. Denormals are flushed
    to zero inside, so every audio thread runs its decaying tails at full speed. Scopes nest. */
class RealtimeScope
{
public:
#if MIXORA_REALTIME_SANITIZER
    RealtimeScope() noexcept { __rtsan_realtime_enter(); }
    ~RealtimeScope() { __rtsan_realtime_exit(); }
#else
    RealtimeScope() noexcept {}
#endif

    RealtimeScope (const RealtimeScope&) = delete;
    RealtimeScope& operator= (const RealtimeScope&) = delete;

private:
    DenormalFlush flush;
};

/** Lets one call through inside a RealtimeScope for its lifetime. Only for a call that is safe by
    design although the sanitizer reports it; each use says in one line why. */
class RealtimeAllowance
{
public:
#if MIXORA_REALTIME_SANITIZER
    RealtimeAllowance() noexcept { __rtsan_off(); }
    ~RealtimeAllowance() { __rtsan_on(); }
#else
    RealtimeAllowance() noexcept {}
#endif

    RealtimeAllowance (const RealtimeAllowance&) = delete;
    RealtimeAllowance& operator= (const RealtimeAllowance&) = delete;
};
} // namespace platform::audio
