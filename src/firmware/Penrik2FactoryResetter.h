#pragma once

namespace juce
{
class TimeSliceThread;
}
class HidDevices;

/** The wireless kit's factory-reset job, which runs on the engine's background thread. A placeholder
    until the job is built: it holds what it will work with and does nothing. */
class Penrik2FactoryResetter
{
public:
    /** The registry and the thread outlive the job. */
    Penrik2FactoryResetter (HidDevices& registry, juce::TimeSliceThread& thread) : hidDevices (registry), backgroundThread (thread) {}

private:
    [[maybe_unused]] HidDevices& hidDevices;
    [[maybe_unused]] juce::TimeSliceThread& backgroundThread;
};
