/*
 * Feeds the mean of both inputs through one vocoder and writes the result over both channels. Each
 * block drains the settings and applies switch changes before it is dispatched, so these steps
 * come ahead of the block's first sample.
 */
#include "VocoderStereo.h"

void VocoderStereo::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void VocoderStereo::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    applyPendingSettings();
    applySwitchChanges();
    dispatch (buffer);
}

void VocoderStereo::processFull (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The mean is raised 100 times before it reaches the bands: left 0.02 and right 0 give a
        // modulator of 1.
        const float out = vocode ((left[i] + right[i]) * 0.5f * 100.0f);
        left[i] = out;
        right[i] = out;
    }
}

void VocoderStereo::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() >= 2)
    {
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // r is the dry share: 0 gives the vocoder alone, 1 the left input alone, on both
            // outputs.
            const float r = bypassRamp.step();
            const float dry = left[i];
            const float out = vocode ((left[i] + right[i]) * 0.5f * 100.0f) * (1.0f - r) + dry * r;
            left[i] = out;
            right[i] = out;
        }
    }
    settleBypass();
}
