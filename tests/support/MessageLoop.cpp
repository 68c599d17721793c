#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <chrono>

namespace juce
{
// JUCE's Linux event loop step (defined in juce_events, not declared in a public header). With
// returnIfNoPendingMessages it dispatches what is queued and returns false when nothing was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{
namespace
{
void dispatchPending()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        dispatchPending();
        juce::Thread::sleep (1);
    }

    return true;
}

void runMessageLoopFor (int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);

    while (std::chrono::steady_clock::now() < deadline)
    {
        dispatchPending();
        juce::Thread::sleep (1);
    }
}
} // namespace testsupport
