#include "RealtimeWorker.h"

#include <atomic>

RealtimeWorker::RealtimeWorker (const juce::String& name, Loop loopToRun) : juce::Thread (name), loop (std::move (loopToRun))
{
}

RealtimeWorker::~RealtimeWorker()
{
    stop();
}

void RealtimeWorker::start()
{
    if (isThreadRunning())
        return;

    // Without the right to real-time scheduling JUCE makes no thread at all: run at the highest
    // ordinary priority instead, and say so once.
    juce::Thread::RealtimeOptions options;
    options.priority = 10;
    if (! startRealtimeThread (options))
    {
        static std::atomic<bool> said { false };
        if (! said.exchange (true))
            juce::Logger::writeToLog ("Audio threads run without real-time scheduling");
        startThread (juce::Thread::Priority::highest);
    }
}

void RealtimeWorker::stop()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void RealtimeWorker::run()
{
    loop ([this] { return threadShouldExit(); });
}
