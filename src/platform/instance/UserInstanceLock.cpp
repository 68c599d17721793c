/*
 * Holds a write lock on a file in the user's runtime folder and retries until the wait is over.
 * The descriptor is open only while the lock is held or being tried for, and a count lets one
 * object be entered repeatedly.
 */
#include "UserInstanceLock.h"

#include "UserRuntimeFolder.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform::instance
{
namespace
{
bool tryLock (int fd)
{
    // The zeroed start and length cover the whole file. On failure errno is left as fcntl set it,
    // and enter reads it.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;

    for (;;)
    {
        if (::fcntl (fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
} // namespace

UserInstanceLock::UserInstanceLock (juce::String lockName) : name (std::move (lockName)) {}

UserInstanceLock::~UserInstanceLock()
{
    if (fd >= 0)
        ::close (fd);
}

juce::File UserInstanceLock::getLockFile() const
{
    const auto folder = userRuntimeFolder();
    // The name must be a single file name, so it cannot lead out of the folder.
    if (folder == juce::File() || name.isEmpty() || name.containsChar ('/') || name == "." || name == "..")
        return {};

    return folder.getChildFile (name);
}

bool UserInstanceLock::enter (int timeoutMs)
{
    if (entered > 0)
    {
        ++entered;
        return true;
    }

    const auto file = getLockFile();
    if (file == juce::File())
        return false;

    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        if (tryLock (fd))
        {
            entered = 1;
            return true;
        }

        // Only these two codes mean that another holder has the lock; any other error ends the
        // wait at once.
        const bool heldElsewhere = errno == EAGAIN || errno == EACCES;
        if (! heldElsewhere || timeoutMs == 0 || (timeoutMs > 0 && std::chrono::steady_clock::now() >= deadline))
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    ::close (fd);
    fd = -1;
    return false;
}

void UserInstanceLock::exit()
{
    // An exit without a matching enter does nothing.
    if (entered == 0 || --entered > 0)
        return;

    ::close (fd);   // closing the file frees its lock
    fd = -1;
}
} // namespace platform::instance
