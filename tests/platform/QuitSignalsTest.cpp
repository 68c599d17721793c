#include <platform/signals/QuitSignals.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using platform::signals::QuitSignals;

namespace
{
std::atomic<int> earlierHandlerCalls { 0 };
extern "C" void earlierHandler (int) { ++earlierHandlerCalls; }
} // namespace

// Each signal that ends a desktop program arrives on the message thread as one call, never in the
// handler; the process lives on to quit in order.
TEST (QuitSignals, EachEndingSignalIsOneCallOnTheMessageThread)
{
    std::vector<int> received;
    bool onMessageThread = true;
    QuitSignals signals ([&] (int n) {
        received.push_back (n);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    ASSERT_TRUE (signals.isInstalled());

    for (const int n : QuitSignals::handledSignals)
    {
        SCOPED_TRACE (n);
        received.clear();
        ASSERT_EQ (::raise (n), 0);
        EXPECT_TRUE (received.empty()) << "nothing runs inside the handler";
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! received.empty(); }));
        testsupport::runMessageLoopFor (50);
        EXPECT_EQ (received, std::vector<int> { n });
    }
    EXPECT_TRUE (onMessageThread);

    // Two at once, before the loop runs: both are heard.
    received.clear();
    ::raise (SIGTERM);
    ::raise (SIGHUP);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 2; }));
    EXPECT_EQ (received, (std::vector<int> { SIGTERM, SIGHUP }));
}

// The dispositions in force before come back with the object's end, and a second object while one is
// installed takes nothing over.
TEST (QuitSignals, GivesTheEarlierDispositionsBack)
{
    struct sigaction action {};
    action.sa_handler = &earlierHandler;
    sigemptyset (&action.sa_mask);
    struct sigaction before {};
    ASSERT_EQ (::sigaction (SIGHUP, &action, &before), 0);

    {
        int calls = 0;
        QuitSignals signals ([&] (int) { ++calls; });
        ASSERT_TRUE (signals.isInstalled());
        {
            QuitSignals second ([] (int) { FAIL() << "a second instance must not hear signals"; });
            EXPECT_FALSE (second.isInstalled());
        }
        ::raise (SIGHUP);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls == 1; }));
        EXPECT_EQ (earlierHandlerCalls.load(), 0);
    }

    ::raise (SIGHUP);
    EXPECT_EQ (earlierHandlerCalls.load(), 1);
    ::sigaction (SIGHUP, &before, nullptr);
}
