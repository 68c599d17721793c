/*
 * Runs an Xvfb child for the test process and keeps the process's X clients pointed at it. The
 * constructor spawns the child, learns its display number through a pipe, sets DISPLAY and only
 * then opens one Xlib connection that holds the window-manager atoms. The destructor goes the
 * other way: the connection closes first, then the child is ended and reaped. Apart from that,
 * require fills a set of names that isRequiredFor looks up.
 */
#include "PrivateXServer.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
namespace
{
// Function-local, so the set is built on first use: MIXORA_OWN_X_SERVER calls require while
// statics of other translation units initialise, in no fixed order.
std::set<std::string>& requirements()
{
    static std::set<std::string> names;
    return names;
}

bool serverInUse = false;

/** Reads the display number Xvfb writes once it listens (a line), waiting at most timeoutMs. */
std::string readDisplayNumber (int fd, int timeoutMs)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    // One read may bring only part of the line ("9", then "9\n"), so the text counts as complete
    // only once its newline is there.
    while (number.empty() || number.back() != '\n')
    {
        // Recomputed on each pass, so interrupted polls and partial reads do not stretch the total
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return {};
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, static_cast<int> (left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char chunk[16];
        const auto got = ::read (fd, chunk, sizeof (chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        number.append (chunk, static_cast<size_t> (got));
    }
    number.pop_back();
    return number;
}
} // namespace

PrivateXServer::PrivateXServer()
{
    int fds[2];
    if (::pipe (fds) != 0)
        return;
    ::fcntl (fds[0], F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    // -displayfd: the server takes the first free display number itself and writes it once it
    // listens, so parallel tests never race for a number.
    const auto fd = std::to_string (fds[1]);
    // The write end carries no close-on-exec flag, so the child inherits it under the very number
    // passed here as text.
    const char* arguments[] = { "/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                                "-nolisten", "tcp", nullptr };
    const bool spawned = posix_spawn (&pid, arguments[0], &actions, nullptr, const_cast<char**> (arguments), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    if (! spawned)
    {
        // posix_spawn leaves the pid unspecified on failure; -1 makes the destructor skip the
        // kill.
        pid = -1;
        ::close (fds[0]);
        std::fprintf (stderr, "PrivateXServer: could not start /usr/bin/Xvfb\n");
        return;
    }

    // Because the parent's write end is closed by now, an Xvfb that exits early ends the pipe and
    // the read returns 0 instead of using up the 30 s.
    const auto number = readDisplayNumber (fds[0], 30000);
    ::close (fds[0]);
    if (number.empty())
    {
        // The pid stays set, so the destructor still ends this child; the empty display name makes
        // isRunning false.
        std::fprintf (stderr, "PrivateXServer: Xvfb named no display within 30 s\n");
        return;
    }

    display = ":" + number;
    ::setenv ("DISPLAY", display.c_str(), 1);
    // Our server takes connections without a cookie; the shared server's cookie file is not its.
    ::unsetenv ("XAUTHORITY");
    // Comes after DISPLAY is set, since the connection opens whatever display that variable names.
    atoms = keepWindowManagerAtoms();
    serverInUse = atoms != nullptr;
}

PrivateXServer::~PrivateXServer()
{
    // Closed while the server still lives: Xlib ends the whole process when it finds a connection
    // broken.
    if (atoms != nullptr)
        XCloseDisplay (static_cast<Display*> (atoms));
    serverInUse = false;

    if (pid <= 0)
        return;

    ::kill (pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (;;)
    {
        int status = 0;
        const auto ended = ::waitpid (pid, &status, WNOHANG);
        // Either the child is reaped, or waitpid failed for a reason that waiting longer cannot
        // cure, such as no such child.
        if (ended == pid || (ended < 0 && errno != EINTR))
            return;
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return;
        }
        ::usleep (20000);
    }
}

bool PrivateXServer::inUse()
{
    return serverInUse;
}

void* PrivateXServer::keepWindowManagerAtoms()
{
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return nullptr;

    auto* d = XOpenDisplay (nullptr);
    if (d != nullptr)
    {
        for (const auto* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
            XInternAtom (d, atom, False);

        // Returns once the server has handled the requests, so the atoms exist before another
        // client looks them up.
        XSync (d, False);
    }
    return d;
}

bool PrivateXServer::require (const char* suiteOrTest)
{
    requirements().insert (suiteOrTest);
    return true;
}

bool PrivateXServer::isRequiredFor (const std::string& suite, const std::string& test)
{
    // A parameterised suite's name carries its instance's prefix ("Instance/Suite").
    const auto slash = suite.rfind ('/');
    // "Instance/WindowsTest" becomes "WindowsTest", the form that require records; a name without
    // a slash stays whole.
    const auto bare = slash == std::string::npos ? suite : suite.substr (slash + 1);
    const auto& names = requirements();
    return names.count (bare) != 0 || names.count (bare + "." + test) != 0;
}
} // namespace testsupport
