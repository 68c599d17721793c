#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace platform::realtime
{
/** Real-time scheduling for a process that may not raise its own priority, as a desktop user's
    usually may not: asks the system's RealtimeKit service over the system bus to move one of our
    threads to real-time scheduling, within the limits the service announces. The service refuses a
    process whose RLIMIT_RTTIME is unset or above its maximum, so the limit is lowered to that maximum
    first. Every call opens and closes its own connection; none is made on an audio path. */
class RealtimeKit
{
public:
    /** The service's limits. */
    struct Limits
    {
        int maxRealtimePriority = 0;
        std::int64_t rtTimeUSecMax = 0;   // the longest a real-time thread may run without sleeping
    };

    /** What a request came to. */
    struct Result
    {
        bool granted = false;
        int priority = 0;        // the priority asked for, after clamping to the service's maximum
        juce::String error;      // why the request failed; empty when granted
    };

    /** Talks to the bus at `busAddress` (a D-Bus address); the default is the system bus. */
    explicit RealtimeKit (juce::String busAddress = systemBusAddress());

    /** Reads the service's limits; false with the reason in `error` when the service cannot be asked. */
    bool readLimits (Limits& limits, juce::String& error) const;

    /** Asks for real-time scheduling of the calling thread at `priority` (1 to 99), clamped to the
        service's maximum, after lowering RLIMIT_RTTIME to the service's limit. Waits at most
        `timeoutMs` for each reply. */
    Result makeCurrentThreadRealtime (int priority, int timeoutMs = 2000) const;

    /** The system bus: $DBUS_SYSTEM_BUS_ADDRESS when set, else the standard socket. */
    static juce::String systemBusAddress();

    /** True when the calling thread runs under a real-time policy (FIFO or round robin). */
    static bool currentThreadIsRealtime();

    /** Gives the calling thread real-time scheduling if it lacks it: through RealtimeKit on the system
        bus. Says the outcome once per `threadKind` on the log: "<threadKind> runs with real-time
        scheduling through RealtimeKit" or "<threadKind> runs without real-time scheduling". */
    static bool ensureCurrentThreadRealtime (int priority, const juce::String& threadKind);

private:
    juce::String address;
};
} // namespace platform::realtime
