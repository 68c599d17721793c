#pragma once

#include <set>
#include <string>

#include <sys/types.h>

namespace testsupport
{
/** An X server of the test process's own (Xvfb, 1600x1000 at 24 bits, which picks a free display
    itself), for tests that move the pointer, capture the screen or stack and focus windows: on a
    display that parallel tests share, another test's window or pointer changes their result.

    A test file names its suites (or single tests) with MIXORA_OWN_X_SERVER; the test main starts one
    server before the framework opens its display whenever a test so named is selected to run, points
    DISPLAY at it for the process and its children, and stops it after the framework has closed its
    display. Each test that ctest runs is a process of its own, so each gets its own server. */
class PrivateXServer
{
public:
    /** Starts the server and waits (at most 30 s) until it takes connections; DISPLAY names it from
        then on. isRunning tells whether it started. */
    PrivateXServer();
    /** Stops the server by its pid and waits for it to end. */
    ~PrivateXServer();

    bool isRunning() const { return display.size() > 1; }
    /** ":<number>" while running. */
    const std::string& getDisplayName() const { return display; }

    /** Whether this process runs on a server of its own. */
    static bool inUse();

    /** A bare X server (no window manager) lacks the window-manager atoms that the framework sets on
        every new window without checking (the window then fails with BadAtom), and the framework looks
        them up once, when it starts. This creates them on the server DISPLAY names, the way a window
        manager would, on a connection that it leaves open so that the server keeps them. The
        connection (an X Display*), or null when no server answers. */
    static void* keepWindowManagerAtoms();

    /** Records a suite ("WindowsTest") or a test ("ViewRig.TestWindowCarriesMouseEvents") that needs a
        server of its own; returns true. */
    static bool require (const char* suiteOrTest);
    /** Whether the suite, or the test in it, was named by require. */
    static bool isRequiredFor (const std::string& suite, const std::string& test);

private:
    pid_t pid = -1;
    std::string display;
    void* atoms = nullptr; // a connection that keeps the window-manager atoms on the server

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;
};
} // namespace testsupport

/** Gives each test of the suite (or the single test, "Suite.Test") an X server of its own. */
#define MIXORA_OWN_X_SERVER_JOIN2(a, b) a##b
#define MIXORA_OWN_X_SERVER_JOIN(a, b) MIXORA_OWN_X_SERVER_JOIN2 (a, b)
#define MIXORA_OWN_X_SERVER(suiteOrTest) \
    [[maybe_unused]] static const bool MIXORA_OWN_X_SERVER_JOIN (mixoraOwnXServer, __LINE__) = \
        testsupport::PrivateXServer::require (suiteOrTest)
