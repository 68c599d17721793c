#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A time-critical worker thread running one loop until asked to exit. Where the process may not raise
    its own priority it asks RealtimeKit for real-time scheduling, else runs at the highest ordinary
    priority, said once in the log. Stopping asks the loop to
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
    static constexpr int realtimePriority = 10;
    Loop loop;
    bool askRealtimeKit = false;   // written before the thread starts, read by it
};
