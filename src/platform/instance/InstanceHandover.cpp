/*
 * Carries a one-line request and answer over a Unix socket whose file name both sides derive from
 * the application name. A launch first tries handOverToRunningInstance and goes on to construct an
 * InstanceHandover only if nobody answered, because constructing one replaces this user's socket
 * file at that path. The listener answers on its own thread and posts the callback to the message
 * thread.
 */
#include "InstanceHandover.h"

#include "UserRuntimeFolder.h"

#include <sync/ThreadStop.h>

#include <cerrno>
#include <memory>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::instance
{
namespace
{
// Both sides compare these texts whole, so client and listener must change together.
constexpr const char* showRequest = "show\n";
constexpr const char* showAnswer = "ok\n";

// The path must fit sun_path with its terminating zero. An over-long path is refused, since a cut
// one would name a different file. An empty path, which is what socketFileFor gives without a
// runtime folder, is refused too.
bool fillAddress (const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    if (path.empty() || path.size() + 1 > sizeof (address.sun_path))
        return false;

    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// "My App 2" becomes "my-app-2.instance". Names that differ only in case or in dropped characters
// share one socket.
juce::String fileNameFor (const juce::String& applicationName)
{
    return applicationName.replaceCharacter (' ', '-').toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-") + ".instance";
}

/** Waits up to ms for fd to become readable (or writable); false on time-out or error. */
bool waitFor (int fd, short events, int ms)
{
    pollfd p { fd, events, 0 };
    return ::poll (&p, 1, ms) == 1 && (p.revents & events) != 0;
}
} // namespace

juce::File InstanceHandover::socketFileFor (const juce::String& applicationName)
{
    const auto dir = userRuntimeFolder();
    if (dir == juce::File())
        return {};

    return dir.getChildFile (fileNameFor (applicationName));
}

bool InstanceHandover::handOverToRunningInstance (const juce::String& applicationName)
{
    sockaddr_un address {};
    if (! fillAddress (socketFileFor (applicationName), address))
        return false;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    bool answered = false;
    // Each step runs only if the one before it worked. MSG_NOSIGNAL turns a closed peer into an
    // error instead of a SIGPIPE that would end the program, and the wait keeps a hung instance
    // from blocking this launch for more than two seconds.
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0
        && ::send (fd, showRequest, std::strlen (showRequest), MSG_NOSIGNAL) == static_cast<ssize_t> (std::strlen (showRequest))
        && waitFor (fd, POLLIN, 2000))
    {
        // Zero-filled and read one byte short, so strcmp finds a terminator whatever arrives.
        char reply[8] {};
        const auto n = ::recv (fd, reply, sizeof (reply) - 1, 0);
        answered = n > 0 && std::strcmp (reply, showAnswer) == 0;
    }

    ::close (fd);
    return answered;
}

// Owns the socket, its file and the thread that serves it. A setup step that fails leaves the
// constructor early with bound false and no thread running, and isListening is how that shows.
class InstanceHandover::Listener : public juce::Thread
{
public:
    Listener (juce::File file, std::function<void()> callback)
        : juce::Thread ("InstanceHandover"), socketFile (std::move (file)),
          onSecondLaunch (std::make_shared<std::function<void()>> (std::move (callback)))
    {
        if (! prepareFolder())
            return;

        sockaddr_un address {};
        if (! fillAddress (socketFile, address))
            return;

        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;

        // A socket left by an instance that died; only a socket is ever removed here.
        struct stat st {};
        // bind fails when the path already exists, so the leftover has to go first. lstat looks at
        // the entry itself, so a symbolic link is not taken for the socket it points to.
        if (::lstat (address.sun_path, &st) == 0 && S_ISSOCK (st.st_mode) && st.st_uid == ::getuid())
            ::unlink (address.sun_path);

        if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 4) != 0)
        {
            ::close (fd);
            // Keeps the destructor from closing the same number again, which could by then belong
            // to another file.
            fd = -1;
            return;
        }

        ::chmod (address.sun_path, 0600);
        bound = true;
        // Started last, because run uses fd from its first pass.
        startThread();
    }

    ~Listener() override
    {
        // The thread must have ended before fd is closed, since run polls it and accepts on it.
        stopThreadAndWait (*this);

        if (fd >= 0)
            ::close (fd);

        // Without the test, an object that never bound would delete a socket file it did not
        // create.
        if (bound)
            ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

    bool isListening() const noexcept { return bound; }

    void run() override
    {
        while (! threadShouldExit())
        {
            // The short wait brings the loop back to threadShouldExit about ten times a second,
            // even when nobody connects.
            if (! waitFor (fd, POLLIN, 100))
                continue;

            const int client = ::accept4 (fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;

            // Clients are served one at a time, and a silent one holds the loop for at most the
            // second that readRequest waits. One that fails either test is closed without an
            // answer.
            if (isSameUser (client) && readRequest (client))
            {
                ::send (client, showAnswer, std::strlen (showAnswer), MSG_NOSIGNAL);
                std::weak_ptr<std::function<void()>> weak (onSecondLaunch);
                juce::MessageManager::callAsync ([weak] {
                    // The lock keeps the function alive while it runs, even if the callback
                    // destroys the InstanceHandover.
                    if (auto callback = weak.lock(); callback != nullptr && *callback)
                        (*callback)();
                });
            }

            ::close (client);
        }
    }

private:
    bool prepareFolder() const
    {
        // The folder was checked (and made) when the socket's file was chosen; an empty file means
        // there is no folder of our own to listen in.
        return socketFile != juce::File() && socketFile.getParentDirectory().isDirectory();
    }

    static bool isSameUser (int client)
    {
        // The kernel fills in these credentials, so the client cannot choose the user id it shows.
        ucred peer {};
        socklen_t length = sizeof (peer);
        return ::getsockopt (client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    }

    static bool readRequest (int client)
    {
        if (! waitFor (client, POLLIN, 1000))
            return false;

        char request[16] {};
        const auto n = ::recv (client, request, sizeof (request) - 1, 0);
        return n > 0 && std::strcmp (request, showRequest) == 0;
    }

    juce::File socketFile;
    // Owned here, on the message thread; posted calls hold it weakly, so none runs after this is gone.
    std::shared_ptr<std::function<void()>> onSecondLaunch;
    int fd = -1;
    bool bound = false;
};

InstanceHandover::InstanceHandover (const juce::String& applicationName, std::function<void()> onSecondLaunch)
    : listener (std::make_unique<Listener> (socketFileFor (applicationName), std::move (onSecondLaunch)))
{
}

// Defined here because unique_ptr needs the complete Listener type to delete it, and the header
// only declares it.
InstanceHandover::~InstanceHandover() = default;

bool InstanceHandover::isListening() const noexcept
{
    return listener->isListening();
}
} // namespace platform::instance
