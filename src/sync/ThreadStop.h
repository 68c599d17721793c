#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

/** The program's one way to end its threads (all juce::Thread): ask each to exit, wake it where it
    waits on its event, then wait for each without a limit. A thread is never killed: a killed thread
    can die holding a lock. */
inline void stopThreadsAndWait (std::initializer_list<juce::Thread*> threads)
{
    for (auto* thread : threads)
    {
        thread->signalThreadShouldExit();
        thread->notify();
    }

    for (auto* thread : threads)
        thread->waitForThreadToExit (-1);
}

inline void stopThreadAndWait (juce::Thread& thread)
{
    stopThreadsAndWait ({ &thread });
}
