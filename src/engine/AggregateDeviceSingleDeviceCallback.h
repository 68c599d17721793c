#pragma once

#include "AggregateDevice.h"
#include "SampleRing.h"

#include <juce_audio_devices/juce_audio_devices.h>

/** The monitor output's callback in the framework's device manager: plays the clock's monitor mix
    from the output ring and keeps the (unrouted) input ring fed. Runs on the monitor device's own
    thread; its start and stop reset both rings while the device-set lock holds the clock off. */
class AggregateDevice::SingleDeviceCallback final : public juce::AudioIODeviceCallback
{
public:
    SingleDeviceCallback (AggregateDevice* owner, SampleRing* inputRing, SampleRing* outputRing);

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override {}

private:
    [[maybe_unused]] AggregateDevice* owner;   // the device it serves; playing needs only the two rings
    SampleRing* input;
    SampleRing* output;
    // A single-channel device plays the left channel; the right one goes here.
    std::array<float, SampleRing::capacity> spare {};
};
