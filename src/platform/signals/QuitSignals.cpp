/*
 * The constructor claims a process-wide slot for its pipe, has the message loop watch the read end
 * and installs the handler last. A signal then travels as one byte through the pipe to drain(),
 * which calls back on the message thread. The destructor puts the old dispositions back before it
 * gives up the slot and closes the pipe.
 */
#include "QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::signals
{
namespace
{
// The pipe the handler writes to; -1 while no instance is installed.
std::atomic<int> handlerPipe { -1 };

extern "C" void onSignal (int signalNumber)
{
    // Only async-signal-safe calls here; errno belongs to whatever the signal interrupted.
    const int savedErrno = errno;
    if (const int fd = handlerPipe.load(); fd >= 0)
    {
        const auto byte = static_cast<unsigned char> (signalNumber);
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void (int)> callback) : onQuit (std::move (callback))
{
    int fds[2] = { -1, -1 };
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and drain() stops once it
    // is empty.
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    int expected = -1;
    // Succeeds only while no other instance holds the slot; otherwise the new pipe is closed and
    // the signals are left alone.
    if (! handlerPipe.compare_exchange_strong (expected, fds[1]))
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return;
    }
    readEnd = fds[0];
    writeEnd = fds[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed = true;
    // The sigaction call stands before && so that one failure does not skip the remaining signals.
    for (size_t i = 0; i < std::size (handledSignals); ++i)
        installed = ::sigaction (handledSignals[i], &action, &previous[i]) == 0 && installed;
}

QuitSignals::~QuitSignals()
{
    // Without a read end the slot was not claimed, so there is nothing to restore.
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &previous[i], nullptr);

    handlerPipe.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignals::drain()
{
    unsigned char received[64];
    for (;;)
    {
        const auto n = ::read (readEnd, received, sizeof (received));
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            if (onQuit)
                onQuit (received[i]);
    }
}
} // namespace platform::signals
