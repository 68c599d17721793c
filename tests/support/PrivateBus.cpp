/*
 * Starts dbus-daemon and takes the first line it prints as the address, reading byte by byte
 * because the daemon keeps running after that line.
 */
#include "PrivateBus.h"

namespace testsupport
{
PrivateBus::PrivateBus()
{
    // --nofork keeps the daemon as the direct child, so the destructor's kill reaches it.
    if (! daemon.start (juce::StringArray { "/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address" },
                        juce::ChildProcess::wantStdOut))
        return;

    char c = 0;
    while (daemon.readProcessOutput (&c, 1) == 1 && c != '\n')
        address << c;
}

PrivateBus::~PrivateBus()
{
    daemon.kill();
    daemon.waitForProcessToFinish (5000);
}
} // namespace testsupport
