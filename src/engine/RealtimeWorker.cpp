#include "RealtimeWorker.h"

#include <platform/realtime/RealtimeKit.h>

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
    options.priority = realtimePriority;
    askRealtimeKit = false;
    if (! startRealtimeThread (options))
    {
        askRealtimeKit = true;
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
    if (askRealtimeKit)
        platform::realtime::RealtimeKit::ensureCurrentThreadRealtime (realtimePriority, "Audio threads");

    loop ([this] { return threadShouldExit(); });
}
