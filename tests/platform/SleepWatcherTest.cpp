#include <platform/power/SleepWatcher.h>

#include <support/MessageLoop.h>
#include <support/PrivateBus.h>

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <cstdlib>
#include <vector>

using platform::power::SleepWatcher;
using testsupport::PrivateBus;

namespace
{
/** Sets a variable while it lives. */
struct ScopedVariable
{
    ScopedVariable (const char* n, const juce::String& value) : name (n)
    {
        if (const char* old = std::getenv (name))
            saved = old;
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedVariable()
    {
        if (saved.isNotEmpty())
            ::setenv (name, saved.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    juce::String saved;
};

/** Owns the login manager's name on the bus and announces sleep as it does. */
class FakeLoginManager
{
public:
    explicit FakeLoginManager (const juce::String& address, const char* busName = "org.freedesktop.login1")
    {
        connection = dbus_connection_open_private (address.toRawUTF8(), nullptr);
        if (connection == nullptr || ! dbus_bus_register (connection, nullptr))
            return;
        dbus_bus_request_name (connection, busName, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
    }

    ~FakeLoginManager()
    {
        if (connection != nullptr)
        {
            dbus_connection_close (connection);
            dbus_connection_unref (connection);
        }
    }

    void announce (bool start)
    {
        auto* message = dbus_message_new_signal ("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        dbus_bool_t value = start;
        dbus_message_append_args (message, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
        dbus_connection_send (connection, message, nullptr);
        dbus_connection_flush (connection);
        dbus_message_unref (message);
    }

    DBusConnection* connection = nullptr;
};
} // namespace

TEST (SleepWatcher, FollowsTheLoginManagerOnTheBus)
{
    PrivateBus bus;
    ASSERT_TRUE (bus.address.isNotEmpty());
    ScopedVariable systemBus ("DBUS_SYSTEM_BUS_ADDRESS", bus.address);

    std::vector<bool> heard;
    SleepWatcher watcher ([&] (bool goingToSleep) { heard.push_back (goingToSleep); });
    ASSERT_TRUE (watcher.isWatching());

    // Somebody else announcing sleep is not the login manager.
    FakeLoginManager impostor (bus.address, "org.example.impostor");
    impostor.announce (true);

    FakeLoginManager login (bus.address);
    ASSERT_NE (login.connection, nullptr);
    testsupport::runMessageLoopFor (200);   // the match rule is in place before the announcements
    login.announce (true);
    login.announce (false);

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return heard.size() >= 2; }));
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (heard, (std::vector<bool> { true, false }));
}

// The message-bus library reads the bus address once per process, so after the test above this
// points at its bus, which is gone by now: unreachable either way.
TEST (SleepWatcher, WithoutABusDoesNothing)
{
    ScopedVariable systemBus ("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/mixora-no-bus");

    bool heard = false;
    SleepWatcher first ([&] (bool) { heard = true; });
    SleepWatcher second ([&] (bool) { heard = true; });

    EXPECT_FALSE (first.isWatching());
    EXPECT_FALSE (second.isWatching());
    testsupport::runMessageLoopFor (50);
    EXPECT_FALSE (heard);
}
