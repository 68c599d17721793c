#include <gtest/gtest.h>

#include "PrivateUserSession.h"
#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test program runs with JUCE initialised and the calling thread as the message thread, so tests
// can create components and pump the message loop; and in a user session of its own, so nothing the
// user has open changes a result.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testsupport::PrivateUserSession session;
    // Never the user's session bus: a test that needs one starts its own and names it.
    ::setenv ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mixora-test-bus", 1);
    // Nor another's X server: with no display named the framework opens ":0.0", which on a shared
    // machine may be someone's server (whose end then ends the test process); a name that cannot
    // connect keeps such a run headless.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", ":none", 1);
    testsupport::tolerateXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
