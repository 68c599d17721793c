#include <platform/realtime/RealtimeKit.h>

#include <support/PrivateBus.h>

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using platform::realtime::RealtimeKit;
using testsupport::PrivateBus;

namespace
{
/** Stands in for the real-time service on a private bus: answers its two limits and records each
    MakeThreadRealtime request. Like the service it refuses a thread of another process, a priority
    above its maximum and a process whose RLIMIT_RTTIME exceeds its limit; it changes no scheduling. */
class FakeRealtimeKit
{
public:
    // On failure it returns with owned still false and no worker started, so tests assert owned
    // before they rely on the service.
    FakeRealtimeKit (const juce::String& address, int maxPriority, std::int64_t rtTimeMax, bool refuseAll = false)
        : maxRealtimePriority (maxPriority), rtTimeUSecMax (rtTimeMax), refuse (refuseAll)
    {
        connection = dbus_connection_open_private (address.toRawUTF8(), nullptr);
        if (connection == nullptr || ! dbus_bus_register (connection, nullptr))
            return;
        // Without queueing, the request either makes this connection the owner at once or fails.
        owned = dbus_bus_request_name (connection, "org.freedesktop.RealtimeKit1", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr)
                == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        // Started last, when the name is settled; from here on the worker alone uses the
        // connection until the destructor has joined it.
        worker = std::thread ([this] { serve(); });
    }

    ~FakeRealtimeKit()
    {
        // The worker must be joined before the connection is closed, as it may be reading from it.
        // It sees the flag after at most about 20 ms of waiting.
        stop = true;
        if (worker.joinable())
            worker.join();
        if (connection != nullptr)
        {
            // A private connection is not shared by the library, so its owner has to close it
            // before dropping the last reference.
            dbus_connection_close (connection);
            dbus_connection_unref (connection);
        }
    }

    struct Request
    {
        std::uint64_t thread = 0;
        std::uint32_t priority = 0;
    };

    // Returns a copy made under the lock, because the worker may be appending at the same time.
    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return seen;
    }

    bool owned = false;

private:
    void serve()
    {
        // Waits up to 20 ms for traffic and returns false once disconnected. One read can bring
        // several messages, hence the inner loop that empties the queue.
        while (! stop && dbus_connection_read_write (connection, 20))
            while (auto* message = dbus_connection_pop_message (connection))
            {
                if (auto* reply = answer (message))
                {
                    // This only queues the reply; the next dbus_connection_read_write() sends it.
                    dbus_connection_send (connection, reply, nullptr);
                    dbus_message_unref (reply);
                }
                dbus_message_unref (message);
            }
    }

    // Builds the reply to one message, a result or an error; the caller owns it and must unref it.
    DBusMessage* answer (DBusMessage* m)
    {
        if (dbus_message_is_method_call (m, "org.freedesktop.DBus.Properties", "Get"))
        {
            const char *interface = nullptr, *property = nullptr;
            if (! dbus_message_get_args (m, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID))
                return dbus_message_new_error (m, DBUS_ERROR_INVALID_ARGS, "bad arguments");

            auto* reply = dbus_message_new_method_return (m);
            DBusMessageIter it, variant;
            dbus_message_iter_init_append (reply, &it);
            if (juce::String (property) == "MaxRealtimePriority")
            {
                // The signature given for the variant must match the value appended: "i" for 32
                // bits here, "x" for 64 bits below.
                dbus_message_iter_open_container (&it, DBUS_TYPE_VARIANT, "i", &variant);
                dbus_int32_t v = maxRealtimePriority;
                dbus_message_iter_append_basic (&variant, DBUS_TYPE_INT32, &v);
            }
            else if (juce::String (property) == "RTTimeUSecMax")
            {
                dbus_message_iter_open_container (&it, DBUS_TYPE_VARIANT, "x", &variant);
                dbus_int64_t v = rtTimeUSecMax;
                dbus_message_iter_append_basic (&variant, DBUS_TYPE_INT64, &v);
            }
            else
            {
                // The half-built reply is dropped first, as an error is a message of its own.
                dbus_message_unref (reply);
                return dbus_message_new_error (m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
            }
            dbus_message_iter_close_container (&it, &variant);
            return reply;
        }

        if (dbus_message_is_method_call (m, "org.freedesktop.RealtimeKit1", "MakeThreadRealtime"))
        {
            Request r;
            dbus_uint64_t thread = 0;
            dbus_uint32_t priority = 0;
            if (! dbus_message_get_args (m, nullptr, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority, DBUS_TYPE_INVALID))
                return dbus_message_new_error (m, DBUS_ERROR_INVALID_ARGS, "bad arguments");
            {
                // Recorded before the checks, so requests() also lists what was refused.
                const std::lock_guard<std::mutex> lock (mutex);
                seen.push_back ({ thread, priority });
            }

            rlimit limit {};
            // Reads this process's own limit, which is also the client's, since both run in the
            // same process.
            getrlimit (RLIMIT_RTTIME, &limit);
            // The kernel has an entry here for each thread of this process, so a thread id from
            // elsewhere finds no folder.
            const bool ours = juce::File ("/proc/self/task/" + juce::String ((juce::int64) thread)).isDirectory();
            // With a maximum of 20 and a limit of 200000, priority 10 is granted once the hard
            // limit is 200000 or less; priority 21, a limit of 200001 or no limit at all is
            // refused.
            if (refuse || ! ours || (int) priority > maxRealtimePriority || limit.rlim_max == RLIM_INFINITY
                || limit.rlim_max > (rlim_t) rtTimeUSecMax)
                return dbus_message_new_error (m, DBUS_ERROR_ACCESS_DENIED, "Operation not permitted");
            // An empty reply is the grant.
            return dbus_message_new_method_return (m);
        }

        return dbus_message_new_error (m, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    }

    const int maxRealtimePriority;
    const std::int64_t rtTimeUSecMax;
    const bool refuse;
    DBusConnection* connection = nullptr;
    std::atomic<bool> stop { false };
    // Declared before the mutex and the list it uses, which works because the thread starts in the
    // constructor's body, when all members exist.
    std::thread worker;
    // Mutable so that requests() can lock it while const.
    mutable std::mutex mutex;
    std::vector<Request> seen;
};

/** Asks from a thread of its own, as the audio clock does; returns the result and that thread's id. */
std::pair<RealtimeKit::Result, std::uint64_t> askFromAThread (const RealtimeKit& kit, int priority)
{
    std::pair<RealtimeKit::Result, std::uint64_t> out;
    // Joined at once, so the references captured stay valid and out is complete on return. The
    // thread has then ended, and the test's own thread keeps its scheduling.
    std::thread ([&] {
        // Must be read inside the thread, since gettid() names its caller.
        out.second = static_cast<std::uint64_t> (gettid());
        out.first = kit.makeCurrentThreadRealtime (priority);
    }).join();
    return out;
}
} // namespace

TEST (RealtimeKit, AsksForTheCallingThreadWithinTheServiceLimits)
{
    PrivateBus bus;
    ASSERT_TRUE (bus.address.isNotEmpty());
    FakeRealtimeKit service (bus.address, 20, 200000);
    ASSERT_TRUE (service.owned);

    RealtimeKit kit (bus.address);
    RealtimeKit::Limits limits;
    juce::String error;
    ASSERT_TRUE (kit.readLimits (limits, error)) << error;
    EXPECT_EQ (limits.maxRealtimePriority, 20);
    EXPECT_EQ (limits.rtTimeUSecMax, 200000);

    // Within the maximum: asked as given. The run limit is lowered first, or the service refuses.
    const auto [granted, thread] = askFromAThread (kit, 10);
    EXPECT_TRUE (granted.granted) << granted.error;
    EXPECT_EQ (granted.priority, 10);

    rlimit limit {};
    ASSERT_EQ (getrlimit (RLIMIT_RTTIME, &limit), 0);
    // The limit belongs to the whole process and outlives the asking thread, so it can be checked
    // from here.
    EXPECT_LE (limit.rlim_max, (rlim_t) 200000);
    EXPECT_LE (limit.rlim_cur, limit.rlim_max);

    const auto requests = service.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].thread, thread);   // the asking thread, not the process
    EXPECT_EQ (requests[0].priority, 10u);
}

TEST (RealtimeKit, ClampsThePriorityToTheServiceMaximum)
{
    PrivateBus bus;
    FakeRealtimeKit service (bus.address, 5, 50000);
    ASSERT_TRUE (service.owned);

    // 50 is asked and the maximum is 5. The fake refuses anything above 5, so a grant already
    // shows that the priority was lowered before the request went out.
    const auto [result, thread] = askFromAThread (RealtimeKit (bus.address), 50);
    EXPECT_TRUE (result.granted) << result.error;
    EXPECT_EQ (result.priority, 5);
    ASSERT_EQ (service.requests().size(), 1u);
    EXPECT_EQ (service.requests()[0].priority, 5u);

    rlimit limit {};
    ASSERT_EQ (getrlimit (RLIMIT_RTTIME, &limit), 0);
    EXPECT_LE (limit.rlim_max, (rlim_t) 50000);
}

TEST (RealtimeKit, ARefusalOrAMissingServiceIsAFailureResult)
{
    PrivateBus bus;
    ASSERT_TRUE (bus.address.isNotEmpty());

    {
        // Priority 10 is within the maximum of 20, so the refusal comes from the last argument.
        // The block ends the service, which leaves the bus running without it for the first case
        // below.
        FakeRealtimeKit service (bus.address, 20, 200000, true);
        ASSERT_TRUE (service.owned);
        const auto result = askFromAThread (RealtimeKit (bus.address), 10).first;
        EXPECT_FALSE (result.granted);
        EXPECT_TRUE (result.error.contains ("AccessDenied")) << result.error;
    }

    struct Case
    {
        const char* label;
        juce::String address;
    };
    for (const auto& c : { Case { "a bus without the service", bus.address },
                           Case { "no bus at all", "unix:path=/nonexistent/mixora-no-bus" } })
    {
        SCOPED_TRACE (c.label);
        const auto start = juce::Time::getMillisecondCounter();
        const auto result = askFromAThread (RealtimeKit (c.address), 10).first;
        EXPECT_FALSE (result.granted);
        EXPECT_TRUE (result.error.isNotEmpty());
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 10000u);   // an answer, not a hang
    }

    // The helper the audio threads use says no and leaves the thread as it was.
    EXPECT_FALSE (RealtimeKit::ensureCurrentThreadRealtime (10, "A test thread"));
    EXPECT_FALSE (RealtimeKit::currentThreadIsRealtime());
}
