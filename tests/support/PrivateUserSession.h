#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Gives the test process a user session of its own while it lives: HOME, XDG_RUNTIME_DIR and TMPDIR point at
    fresh private folders and the other XDG folders follow HOME, so settings, instance locks and the
    hand-over socket of a program the user has open (or of another checkout's tests) never meet the
    tests'. Child processes inherit it. Removes the folders afterwards. */
class PrivateUserSession
{
public:
    PrivateUserSession();
    ~PrivateUserSession();

    juce::File getHome() const { return root.getChildFile ("home"); }
    juce::File getRuntimeFolder() const { return root.getChildFile ("run"); }
    /** A folder for the tests' own temporary files, removed with the session. */
    juce::File getTemporaryFolder() const { return root.getChildFile ("tmp"); }

    /** The session this process runs in, or null. */
    static const PrivateUserSession* current();

private:
    juce::File root;

    JUCE_DECLARE_NON_COPYABLE (PrivateUserSession)
};
} // namespace testsupport
