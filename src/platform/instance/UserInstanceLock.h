#pragma once

#include <juce_core/juce_core.h>

namespace platform::instance
{
/** A named lock that excludes other processes of the same user: a write lock on a file of that name in
    the user's runtime folder. Another user of the same computer has a folder of their own, so their
    programs never see this user's locks. The lock is tied to the open file, not to the process: two
    lock objects of one name exclude each other even in one process, and ending the process frees it. */
class UserInstanceLock
{
public:
    explicit UserInstanceLock (juce::String name);
    ~UserInstanceLock();

    /** Takes the lock, waiting up to timeoutMs (0: answer at once; negative: without limit). Entering an
        object that is already entered counts, and needs as many exit calls. False when another holder
        keeps it past the wait, or when the lock file cannot be opened. */
    bool enter (int timeoutMs);

    /** Undoes one enter; the last one frees the lock. */
    void exit();

    /** The file that carries the lock. */
    juce::File getLockFile() const;

private:
    juce::String name;
    int fd = -1;
    int entered = 0;

    JUCE_DECLARE_NON_COPYABLE (UserInstanceLock)
};
} // namespace platform::instance
