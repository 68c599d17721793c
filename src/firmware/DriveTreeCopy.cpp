/*
 * Copies a folder tree on a thread of its own. run resolves the destination to its canonical path
 * once, then copyFolder walks the tree depth first and hands each regular file to copyFile. A
 * false from either unwinds the whole walk, and run turns the result into the outcome that the
 * owner polls. isInsideDestination is asked before each folder or file is made, because the tree
 * may change while the copy runs.
 */
#include "DriveTreeCopy.h"

#include <sync/ThreadStop.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The canonical form of an existing path, or empty. */
std::string canonicalPath (const std::string& path)
{
    // realpath allocates the result with malloc when given a null buffer, hence std::free.
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (path.c_str(), nullptr), &std::free);
    return resolved != nullptr ? std::string (resolved.get()) : std::string();
}

struct CloseFolder
{
    void operator() (DIR* folder) const { ::closedir (folder); }
};

/** Closes a descriptor once; keeps the result of an explicit close. */
class Descriptor
{
public:
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor() { close(); }

    bool isOpen() const noexcept { return fd >= 0; }
    int get() const noexcept { return fd; }

    bool close()
    {
        if (fd < 0)
            return true;
        const bool closed = ::close (fd) == 0;
        // Forgotten even when close reports an error: the number may already belong to another
        // file, so it must not be closed twice.
        fd = -1;
        return closed;
    }

private:
    int fd;

    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

// write may take less than it was given: if 4096 of 1048576 bytes are taken, the loop goes on with
// the other 1044480. An interrupted call is repeated.
bool writeAll (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t> (written);
    }
    return true;
}
} // namespace

DriveTreeCopy::DriveTreeCopy (const juce::File& sourceRoot, const juce::File& destinationFolder, FileObserver observer)
    : juce::Thread ("BackUp copy"),
      source (sourceRoot.getFullPathName().toStdString()),
      destination (destinationFolder.getFullPathName().toStdString()),
      fileObserver (std::move (observer))
{
}

DriveTreeCopy::~DriveTreeCopy()
{
    // The thread uses this object's members, so it has to end before they are destroyed.
    stopThreadAndWait (*this);
}

void DriveTreeCopy::start()
{
    // With no thread, run never sets an outcome, and hasEnded would stay false for good.
    if (! startThread())
        outcome = failed;
}

void DriveTreeCopy::run()
{
    buffer.resize (chunkBytes);
    canonicalDestination = canonicalPath (destination);

    struct stat root {};
    // lstat does not follow a link, so a source path that is itself a link is refused.
    const bool ok = ! canonicalDestination.empty() && ::lstat (source.c_str(), &root) == 0 && S_ISDIR (root.st_mode)
                    && copyFolder (source, destination, {}, 0);
    outcome = ok ? copied : failed;
}

bool DriveTreeCopy::copyFolder (const std::string& from, const std::string& to, const std::string& relative, int depth)
{
    // The root is depth 0, so 64 levels below it are allowed. Each level keeps its folder open
    // during the recursion, so this also bounds the open descriptors.
    if (depth > maxDepth)
        return false;

    const std::unique_ptr<DIR, CloseFolder> folder (::opendir (from.c_str()));
    if (folder == nullptr)
        return false;

    for (;;)
    {
        if (threadShouldExit())
            return false;

        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir (folder.get());
        if (entry == nullptr)
            return errno == 0;

        const std::string name (entry->d_name);
        if (name == "." || name == "..")
            continue;

        const auto fromChild = from + "/" + name;
        const auto toChild = to + "/" + name;
        // Builds the path the observer gets, without a leading slash: "a" and "b.wav" give
        // "a/b.wav".
        const auto relativeChild = relative.empty() ? name : relative + "/" + name;

        struct stat st {};
        if (::lstat (fromChild.c_str(), &st) != 0)
            return false;

        if (S_ISDIR (st.st_mode))
        {
            if (! isInsideDestination (to) || ::mkdir (toChild.c_str(), 0777) != 0
                || ! copyFolder (fromChild, toChild, relativeChild, depth + 1))
                return false;
        }
        else if (S_ISREG (st.st_mode))
        {
            if (! copyFile (fromChild, toChild, relativeChild))
                return false;
        }
        // Links and special files hold no recordings: left out.
    }
}

bool DriveTreeCopy::copyFile (const std::string& from, const std::string& to, const std::string& relative)
{
    if (fileObserver)
        fileObserver (relative);

    const auto folderEnd = to.find_last_of ('/');
    if (folderEnd == std::string::npos || ! isInsideDestination (to.substr (0, folderEnd)))
        return false;

    // No link is followed, and a pipe put in the file's place cannot hold the copy up.
    Descriptor in (::open (from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    // The type is checked again on the open descriptor, since the entry may have been replaced
    // after the walk's lstat.
    if (! in.isOpen() || ::fstat (in.get(), &st) != 0 || ! S_ISREG (st.st_mode))
        return false;

    Descriptor out (::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Returns before the removal below, so an entry that already had this name is left alone.
    if (! out.isOpen())
        return false;

    bool ok = true;
    for (;;)
    {
        if (threadShouldExit())
        {
            ok = false;
            break;
        }

        const auto got = ::read (in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // Zero is the end of the file; a negative count is a read error.
            ok = got == 0;
            break;
        }
        if (! writeAll (out.get(), buffer.data(), static_cast<std::size_t> (got)))
        {
            ok = false;
            break;
        }
    }

    // Set after the last write, which would otherwise change the modification time again. A
    // failure here does not fail the copy.
    if (ok)
    {
        const struct timespec times[2] = { st.st_atim, st.st_mtim };
        ::futimens (out.get(), times);
    }

    // close stands first so that it runs in either case; an error it reports makes the copy fail
    // as well.
    if (! out.close() || ! ok)
    {
        // Only where it was made: the folder is checked again before the part is removed.
        if (isInsideDestination (to.substr (0, folderEnd)))
            ::unlink (to.c_str());
        return false;
    }
    return true;
}

bool DriveTreeCopy::isInsideDestination (const std::string& folder) const
{
    const auto canonical = canonicalPath (folder);
    // The "/" test keeps neighbours out: with destination "/b/dest", "/b/dest/x" passes and
    // "/b/dest2" does not, though both begin with the same text. The size test keeps the index in
    // range.
    return ! canonical.empty()
           && (canonical == canonicalDestination
               || (canonical.size() > canonicalDestination.size()
                   && canonical.compare (0, canonicalDestination.size(), canonicalDestination) == 0
                   && canonical[canonicalDestination.size()] == '/'));
}
