/*
 * The thread object's constructor opens a private bus connection and subscribes to the signal, and
 * the thread starts only once both have succeeded. It then reads the bus and posts each
 * announcement to the message thread, where the callback runs. Destruction stops the thread first
 * and closes the connection after it.
 */
#include "SleepWatcher.h"

#include <sync/ThreadStop.h>

#include <dbus/dbus.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace platform::power
{
namespace
{
constexpr const char* sleepMatch = "type='signal',sender='org.freedesktop.login1',interface='org.freedesktop.login1.Manager',"
                                   "member='PrepareForSleep',path='/org/freedesktop/login1'";

void sayNoBusOnce (const char* reason)
{
    // The exchange returns the old value, so of several threads failing at once just one prints.
    static std::atomic<bool> said { false };
    if (! said.exchange (true))
        std::fprintf (stderr, "Mixora: no system bus (%s): suspend and resume are not followed\n", reason);
}
} // namespace

class SleepWatcher::BusThread : public juce::Thread
{
public:
    explicit BusThread (std::function<void (bool)> callback)
        : juce::Thread ("SleepWatcher"), onSleep (std::make_shared<std::function<void (bool)>> (std::move (callback)))
    {
        DBusError error;
        dbus_error_init (&error);
        // Private, so closing it cannot cut off other users of a shared bus connection in this
        // process.
        connection = dbus_bus_get_private (DBUS_BUS_SYSTEM, &error);

        if (connection == nullptr)
        {
            sayNoBusOnce (dbus_error_is_set (&error) ? error.message : "unknown error");
            dbus_error_free (&error);
            return;
        }

        // By default libdbus ends the process when such a connection drops; here a lost bus only
        // ends the loop in run().
        dbus_connection_set_exit_on_disconnect (connection, false);
        // With an error passed, this blocks until the bus answers, and the error is the sole sign
        // of a refusal.
        dbus_bus_add_match (connection, sleepMatch, &error);
        if (dbus_error_is_set (&error))
        {
            sayNoBusOnce (error.message);
            dbus_error_free (&error);
            closeConnection();
            return;
        }

        startThread();
    }

    ~BusThread() override
    {
        stopThreadAndWait (*this);

        closeConnection();
    }

    bool isWatching() const noexcept { return connection != nullptr; }

    void run() override
    {
        // Waits at most 100 ms for traffic, so a stop request is noticed soon; false means that
        // the connection is gone.
        while (! threadShouldExit() && dbus_connection_read_write (connection, 100))
        {
            while (auto* message = dbus_connection_pop_message (connection))
            {
                dbus_bool_t start = false;
                if (dbus_message_is_signal (message, "org.freedesktop.login1.Manager", "PrepareForSleep")
                    && dbus_message_get_args (message, nullptr, DBUS_TYPE_BOOLEAN, &start, DBUS_TYPE_INVALID))
                {
                    // The posted call may run after the watcher is gone: the weak pointer then
                    // fails to lock and nothing is called.
                    std::weak_ptr<std::function<void (bool)>> weak (onSleep);
                    const bool goingToSleep = start != 0;
                    juce::MessageManager::callAsync ([weak, goingToSleep] {
                        if (auto callback = weak.lock(); callback != nullptr && *callback)
                            (*callback) (goingToSleep);
                    });
                }
                dbus_message_unref (message);
            }
        }
    }

private:
    void closeConnection()
    {
        if (connection == nullptr)
            return;

        // libdbus requires a private connection to be closed before its last reference is dropped.
        dbus_connection_close (connection);
        dbus_connection_unref (connection);
        connection = nullptr;
    }

    std::shared_ptr<std::function<void (bool)>> onSleep;   // posted calls hold it weakly
    DBusConnection* connection = nullptr;                  // touched by the bus thread only while it runs
};

SleepWatcher::SleepWatcher (std::function<void (bool)> onSleep)
    : thread (std::make_unique<BusThread> (std::move (onSleep)))
{
}

SleepWatcher::~SleepWatcher() = default;

bool SleepWatcher::isWatching() const noexcept
{
    return thread->isWatching();
}
} // namespace platform::power
