#include <gtest/gtest.h>

#include "PrivateUserSession.h"
#include "PrivateXServer.h"
#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
/** Whether a test that runs in this process needs an X server of its own. */
bool selectedTestNeedsItsOwnXServer()
{
    const auto& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const auto& suite = *unit.GetTestSuite (s);
        for (int t = 0; t < suite.total_test_count(); ++t)
            if (const auto& info = *suite.GetTestInfo (t);
                info.should_run() && testsupport::PrivateXServer::isRequiredFor (suite.name(), info.name()))
                return true;
    }
    return false;
}

/** JUCE for the tests, set up once the framework has chosen which tests run (so that an X server of
    the process's own, when one of them needs it, is there before JUCE opens its display) and shut
    down before that server goes. */
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (selectedTestNeedsItsOwnXServer())
        {
            xServer = std::make_unique<testsupport::PrivateXServer>();
            if (! xServer->isRunning())
                std::fprintf (stderr, "no X server of the test's own: its window tests skip\n");
        }

        // Nor another's X server: with no display named the framework opens ":0.0", which on a
        // shared machine may be someone's server (whose end then ends the test process); a name
        // that cannot connect keeps such a run headless.
        if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
            ::setenv ("DISPLAY", ":none", 1);
        testsupport::tolerateXErrors();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce = nullptr;
        xServer = nullptr;
    }

private:
    std::unique_ptr<testsupport::PrivateXServer> xServer;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

// Every test program runs with JUCE initialised and the calling thread as the message thread, so tests
// can create components and pump the message loop; and in a user session of its own, so nothing the
// user has open changes a result.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testsupport::PrivateUserSession session;
    // Never the user's session bus: a test that needs one starts its own and names it.
    ::setenv ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mixora-test-bus", 1);
    testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
