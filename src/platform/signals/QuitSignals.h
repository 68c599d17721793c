#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <signal.h>

namespace platform::signals
{
/** Turns the signals that end a desktop program (SIGTERM from a logout, SIGHUP from a closed terminal,
    SIGINT from Ctrl+C) into one call on the message thread, so the program can quit in order. The
    handler only writes a byte to a pipe that the message loop watches; what the signal asks for runs
    there. One at a time per process; the dispositions it replaced come back when it is destroyed.
    Message thread. */
class QuitSignals
{
public:
    /** Installs the handlers; onQuit runs on the message thread once for each signal that arrives. */
    explicit QuitSignals (std::function<void (int signalNumber)> onQuit);
    ~QuitSignals();

    /** False when the pipe or a handler could not be set up (the signals then keep their old
        dispositions), or when another instance is installed. */
    bool isInstalled() const noexcept { return installed; }

    static constexpr int handledSignals[] = { SIGTERM, SIGHUP, SIGINT };

private:
    void drain();

    std::function<void (int)> onQuit;
    int readEnd = -1, writeEnd = -1;
    bool installed = false;
    struct sigaction previous[std::size (handledSignals)] {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace platform::signals
