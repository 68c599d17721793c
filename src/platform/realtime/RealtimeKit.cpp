/*
 * Each request opens a bus connection of its own and reads the service's two limits. To raise a
 * thread it then lowers the process's RLIMIT_RTTIME and, after that, sends the thread's kernel id
 * with the clamped priority; the service would refuse the request if the limit were still too
 * high. The smart pointers close the connection and drop the messages on every return path.
 * ensureCurrentThreadRealtime wraps these steps for callers that just want the outcome, and logs
 * it.
 */
#include "RealtimeKit.h"

#include <dbus/dbus.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform::realtime
{
namespace
{
constexpr const char* serviceName = "org.freedesktop.RealtimeKit1";
constexpr const char* servicePath = "/org/freedesktop/RealtimeKit1";

// Closing comes before the unref, as libdbus demands for a private connection.
struct ConnectionCloser
{
    void operator() (DBusConnection* c) const
    {
        dbus_connection_close (c);
        dbus_connection_unref (c);
    }
};

struct MessageUnref
{
    void operator() (DBusMessage* m) const { dbus_message_unref (m); }
};

using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

/** A libdbus error that frees itself. */
struct Error
{
    Error() { dbus_error_init (&e); }
    ~Error() { dbus_error_free (&e); }
    bool isSet() const { return dbus_error_is_set (&e) != 0; }
    juce::String text() const { return isSet() ? juce::String (e.name) + ": " + e.message : juce::String ("unknown error"); }

    DBusError e;
};

// Opens a private connection and registers it, since the bus lets a client send no other calls
// before that handshake. Null on failure, with the reason in error.
Connection connect (const juce::String& address, juce::String& error)
{
    dbus_threads_init_default();

    Error e;
    Connection c (dbus_connection_open_private (address.toRawUTF8(), &e.e));
    if (c == nullptr)
    {
        error = "no system bus (" + e.text() + ")";
        return {};
    }

    dbus_connection_set_exit_on_disconnect (c.get(), false);
    if (! dbus_bus_register (c.get(), &e.e))
    {
        error = "the system bus refused us (" + e.text() + ")";
        return {};
    }
    return c;
}

// Sends the request and blocks for the reply. libdbus turns an error reply or a timeout into null
// plus an error, so a non-null result means that the service answered normally.
Message call (DBusConnection* c, DBusMessage* request, int timeoutMs, juce::String& error)
{
    Error e;
    Message reply (dbus_connection_send_with_reply_and_block (c, request, timeoutMs, &e.e));
    if (reply == nullptr)
        error = e.text();
    return reply;
}

/** One integer property of the service (int32 or int64 in its variant). */
bool readProperty (DBusConnection* c, const char* property, std::int64_t& value, juce::String& error)
{
    Message request (dbus_message_new_method_call (serviceName, servicePath, "org.freedesktop.DBus.Properties", "Get"));
    if (request == nullptr)
        return false;

    const char* interface = serviceName;
    // libdbus takes a string by the address of its pointer, hence the local variable for the
    // constant.
    dbus_message_append_args (request.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);

    auto reply = call (c, request.get(), 2000, error);
    if (reply == nullptr)
        return false;

    DBusMessageIter it, variant;
    if (! dbus_message_iter_init (reply.get(), &it) || dbus_message_iter_get_arg_type (&it) != DBUS_TYPE_VARIANT)
    {
        error = juce::String (property) + " is not a variant";
        return false;
    }

    dbus_message_iter_recurse (&it, &variant);
    // libdbus writes exactly the size of the type it finds, so each case reads into a variable of
    // that type before widening to 64 bits.
    switch (dbus_message_iter_get_arg_type (&variant))
    {
        case DBUS_TYPE_INT32:
        {
            dbus_int32_t v = 0;
            dbus_message_iter_get_basic (&variant, &v);
            value = v;
            return true;
        }
        case DBUS_TYPE_INT64:
        {
            dbus_int64_t v = 0;
            dbus_message_iter_get_basic (&variant, &v);
            value = v;
            return true;
        }
        default:
            error = juce::String (property) + " is not an integer";
            return false;
    }
}

// Fills limits only when both properties were read; on failure the caller's values stay as they
// were.
bool readLimitsOn (DBusConnection* c, RealtimeKit::Limits& limits, juce::String& error)
{
    std::int64_t priority = 0, rtTime = 0;
    if (! readProperty (c, "MaxRealtimePriority", priority, error) || ! readProperty (c, "RTTimeUSecMax", rtTime, error))
        return false;

    // Clamped as 64 bits before narrowing: 120 becomes 99, -5 becomes 0.
    limits.maxRealtimePriority = static_cast<int> (std::clamp<std::int64_t> (priority, 0, 99));
    limits.rtTimeUSecMax = rtTime;
    return true;
}

/** Lowers RLIMIT_RTTIME to at most `maxUSec`, as the service requires before it grants anything. */
bool limitRealtimeRuntime (std::int64_t maxUSec, juce::String& error)
{
    rlimit limit {};
    if (getrlimit (RLIMIT_RTTIME, &limit) != 0)
    {
        error = "RLIMIT_RTTIME cannot be read";
        return false;
    }

    const auto cap = static_cast<rlim_t> (maxUSec);
    // Nothing to do when both the hard and the soft limit are finite and within the cap.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= cap && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= cap)
        return true;

    // The hard limit is worked out first, as the soft one may not exceed it. With a cap of 200000,
    // two unlimited values both become 200000, while hard 300000 with soft 50000 gives 200000 and
    // 50000. An unprivileged process cannot raise the hard limit again.
    limit.rlim_max = (limit.rlim_max == RLIM_INFINITY) ? cap : std::min (limit.rlim_max, cap);
    limit.rlim_cur = (limit.rlim_cur == RLIM_INFINITY) ? limit.rlim_max : std::min (limit.rlim_cur, limit.rlim_max);
    if (setrlimit (RLIMIT_RTTIME, &limit) != 0)
    {
        error = "RLIMIT_RTTIME cannot be lowered to " + juce::String (maxUSec) + " us";
        return false;
    }
    return true;
}
} // namespace

RealtimeKit::RealtimeKit (juce::String busAddress) : address (std::move (busAddress))
{
}

juce::String RealtimeKit::systemBusAddress()
{
    if (const char* set = std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"); set != nullptr && *set != 0)
        return set;
    return "unix:path=/var/run/dbus/system_bus_socket";
}

bool RealtimeKit::readLimits (Limits& limits, juce::String& error) const
{
    auto c = connect (address, error);
    return c != nullptr && readLimitsOn (c.get(), limits, error);
}

RealtimeKit::Result RealtimeKit::makeCurrentThreadRealtime (int priority, int timeoutMs) const
{
    Result result;
    auto c = connect (address, result.error);
    if (c == nullptr)
        return result;

    Limits limits;
    if (! readLimitsOn (c.get(), limits, result.error))
        return result;

    // The inner max keeps the upper bound from falling below 1, as std::clamp needs. With a
    // service maximum of 20, asking for 50 gives 20 and asking for 0 gives 1.
    result.priority = std::clamp (priority, 1, std::max (1, limits.maxRealtimePriority));
    if (limits.maxRealtimePriority < 1)
    {
        result.error = "the service grants no real-time priority";
        return result;
    }
    if (limits.rtTimeUSecMax <= 0)
    {
        result.error = "the service announces no real-time run limit";
        return result;
    }
    if (! limitRealtimeRuntime (limits.rtTimeUSecMax, result.error))
        return result;

    Message request (dbus_message_new_method_call (serviceName, servicePath, serviceName, "MakeThreadRealtime"));
    if (request == nullptr)
    {
        result.error = "out of memory";
        return result;
    }

    // The service identifies a thread by its kernel id, which pthread_self() does not return.
    dbus_uint64_t thread = static_cast<dbus_uint64_t> (gettid());
    dbus_uint32_t asked = static_cast<dbus_uint32_t> (result.priority);
    dbus_message_append_args (request.get(), DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &asked, DBUS_TYPE_INVALID);

    result.granted = call (c.get(), request.get(), timeoutMs, result.error) != nullptr;
    return result;
}

bool RealtimeKit::currentThreadIsRealtime()
{
    // Zero means the calling thread. Linux reports the reset-on-fork flag in the same value, so it
    // is masked out before comparing; a failed call gives -1, which then matches neither policy.
    const int policy = sched_getscheduler (0) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

bool RealtimeKit::ensureCurrentThreadRealtime (int priority, const juce::String& threadKind)
{
    if (currentThreadIsRealtime())
        return true;

    const auto result = RealtimeKit().makeCurrentThreadRealtime (priority);
    // A normal reply is not taken as proof: the thread's policy is read back.
    const bool realtime = result.granted && currentThreadIsRealtime();

    // Said once per kind of thread: the clock restarts with every device set.
    static juce::CriticalSection lock;
    static juce::StringArray said;
    // Taken after the bus calls, so threads do not wait for each other's replies; it guards the
    // list and the log line.
    const juce::ScopedLock sl (lock);
    if (! said.contains (threadKind))
    {
        said.add (threadKind);
        juce::Logger::writeToLog (realtime ? threadKind + " runs with real-time scheduling through RealtimeKit"
                                           : threadKind + " runs without real-time scheduling ("
                                                 + (result.error.isNotEmpty() ? result.error : juce::String ("not granted")) + ")");
    }
    return realtime;
}
} // namespace platform::realtime
