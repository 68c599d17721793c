/*
 * Checks when an application's restart request takes effect and how often its suspend state is
 * reported, using a stub that counts restarts.
 */
#include <app/ApplicationWithLifeCycleSupport.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
class CountingApplication final : public ApplicationWithLifeCycleSupport
{
public:
    const juce::String getApplicationName() override { return "lifecycle"; }
    const juce::String getApplicationVersion() override { return "0"; }
    void systemRequestedQuit() override {}
    void anotherInstanceStarted (const juce::String&) override {}

    void restart() override { ++restarts; }

    int restarts = 0;
};
} // namespace

TEST (ApplicationLifeCycle, RestartRunsFromTheMessageLoopNotInsideTheSignal)
{
    CountingApplication app;

    app.restartRequested();
    EXPECT_EQ (app.restarts, 0);   // whoever emitted may be deleted by the restart: not yet

    // The restart arrives only once messages are dispatched, so the loop has to be run here.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return app.restarts == 1; }));
}

TEST (ApplicationLifeCycle, SuspendStateIsHeardOncePerChange)
{
    CountingApplication app;
    std::vector<bool> heard;
    app.isSuspended.changed.connect ([&] (bool on) { heard.push_back (on); });

    // The second call leaves the state at true and must stay silent: three calls, two
    // notifications.
    app.suspended();
    app.suspended();
    app.resumed();

    EXPECT_EQ (heard, (std::vector<bool> { true, false }));
}
