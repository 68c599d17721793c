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

namespace platform::audio
{
/** Marks a real-time entry point for its lifetime: the clock's pass, the mixer's render, a sound
    card's or a virtual endpoint's process call. Everything the thread does inside must not allocate,
    lock or wait; the build of scripts/rtsan fails on the first call that does. Compiles to nothing in
    every other build. Scopes nest. */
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
