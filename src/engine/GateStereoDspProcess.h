#pragma once

#include "GateDspProcess.h"

/** The stereo gate of the send-effect chain: both channels share one detector and one gain. */
class GateStereoDspProcess : public GateDspProcess
{
public:
    using GateDspProcess::GateDspProcess;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void setSampleRate (double r) override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;

private:
    void computeAndApply (juce::AudioBuffer<float>& buffer);
};
