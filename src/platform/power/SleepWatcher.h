#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace platform::power
{
/** Follows the login manager's sleep announcements on the system bus: onSleep(true) before the
    machine suspends, onSleep(false) after it resumes, on the message thread. Without a system bus it
    does nothing and says so once per process on the standard error. */
class SleepWatcher
{
public:
    explicit SleepWatcher (std::function<void (bool goingToSleep)> onSleep);
    ~SleepWatcher();

    /** True while connected to the system bus and listening. */
    bool isWatching() const noexcept;

private:
    class BusThread;
    std::unique_ptr<BusThread> thread;

    JUCE_DECLARE_NON_COPYABLE (SleepWatcher)
};
} // namespace platform::power
