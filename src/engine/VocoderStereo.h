#pragma once

#include "Vocoder.h"

/** The robot voice the send-effect chain builds: both inputs drive the modulator, both outputs carry
    the same robot signal. */
class VocoderStereo : public Vocoder
{
public:
    using Vocoder::Vocoder;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;
};
