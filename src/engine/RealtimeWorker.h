#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A time-critical worker thread running one loop until asked to exit. Without the right to real-time
    scheduling it runs at the highest ordinary priority, said once in the log. Stopping asks the loop to
    exit and waits for it without a time-out. */
class RealtimeWorker final : public juce::Thread
{
public:
    /** The loop is given a function that answers true once the thread should exit. */
    using Loop = std::function<void (const std::function<bool()>& shouldExit)>;

    RealtimeWorker (const juce::String& name, Loop loopToRun);
    ~RealtimeWorker() override;

    /** Starts the thread unless it runs. */
    void start();
    /** Asks the loop to exit and waits for it. */
    void stop();

    void run() override;

private:
    Loop loop;
};
