/*
 * Moves one device block per call between the device's buffers and two rings. The first input
 * channel goes into the input ring; the output ring, once a backlog is cut, fills the first two
 * output channels. Further channels are silenced, and both rings are reset when the device starts
 * and when it stops.
 */
#include "AggregateDeviceSingleDeviceCallback.h"

#include <platform/audio/RealtimeScope.h>

AggregateDevice::SingleDeviceCallback::SingleDeviceCallback (AggregateDevice* device, SampleRing* inputRing, SampleRing* outputRing)
    : owner (device), input (inputRing), output (outputRing)
{
}

void AggregateDevice::SingleDeviceCallback::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                                              float* const* outputs, int numOutputs, int n,
                                                                              const juce::AudioIODeviceCallbackContext&)
{
    const platform::audio::RealtimeScope realtime;
    // A block that does not fit in the ring is dropped whole.
    if (input != nullptr && numInputs >= 1 && inputs[0] != nullptr && input->getFree() >= n)
        input->writeInterleaved (inputs[0], n);

    if (output == nullptr || numOutputs < 1)
        return;

    // spare holds capacity samples, so a longer block would overrun it where it stands in for a
    // channel.
    if (n > SampleRing::capacity)
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
        return;
    }

    // The fill counts samples, two per frame. With n = 480 and 2000 frames queued, above the limit
    // of 1920, 1520 frames (3040 samples) are skipped and 480 stay.
    const auto queued = output->getFill() / 2;
    if (queued > 4 * n)
        output->skip ((queued - n) * 2); // a late device keeps one block, not a growing delay

    auto* left = outputs[0] != nullptr ? outputs[0] : spare.data();
    auto* right = numOutputs >= 2 && outputs[1] != nullptr ? outputs[1] : spare.data();
    output->readStereo (left, right, n, 0);

    for (int c = 2; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], n);
}

void AggregateDevice::SingleDeviceCallback::audioDeviceAboutToStart (juce::AudioIODevice*)
{
    input->reset();
    output->reset();
}

void AggregateDevice::SingleDeviceCallback::audioDeviceStopped()
{
    input->reset();
    output->reset();
}
