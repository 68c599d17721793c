#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace platform::instance
{
/** Lets a second launch reach the running program: the running one listens on a per-user local
    socket; a second launch connects, asks it to show itself and exits. Only connections from the same
    user are answered. */
class InstanceHandover
{
public:
    /** The socket for an application name, in the user's runtime folder; a non-existent file when the
        user has no folder of their own. */
    static juce::File socketFileFor (const juce::String& applicationName);

    /** Asks a running instance to show itself; true when one answered. */
    static bool handOverToRunningInstance (const juce::String& applicationName);

    /** Starts listening; onSecondLaunch runs on the message thread for each second launch. */
    InstanceHandover (const juce::String& applicationName, std::function<void()> onSecondLaunch);
    ~InstanceHandover();

    bool isListening() const noexcept;

private:
    class Listener;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (InstanceHandover)
};
} // namespace platform::instance
