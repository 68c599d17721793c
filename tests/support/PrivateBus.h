#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A private message bus from dbus-daemon for one test, standing in for the system bus; stopped with
    the object. `address` is empty when the daemon did not start. */
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    juce::String address;

private:
    juce::ChildProcess daemon;

    JUCE_DECLARE_NON_COPYABLE (PrivateBus)
};
} // namespace testsupport
