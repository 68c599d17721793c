#pragma once

#include "EffectParameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The processor base of the effects: a block processor with a channel layout, a sample rate and an
    owned parameter list. The engine's own, so the audio engine needs no plug-in hosting (and GUI) part
    of the framework. */
class EffectProcessor
{
public:
    EffectProcessor() = default;
    virtual ~EffectProcessor() = default;

    virtual const juce::String getName() const = 0;
    /** Called before processing starts and whenever the rate or the largest block changes. */
    virtual void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) = 0;
    virtual void releaseResources() = 0;
    /** Processes one block in place (audio thread). */
    virtual void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    /** The parameter that bypasses the processor (none by default). */
    virtual EffectParameter* getBypassParameter() const { return nullptr; }

    /** Stores the channel counts, the rate and the largest block (from prepareToPlay). */
    void setPlayConfigDetails (int numInputs, int numOutputs, double sampleRate, int blockSize) noexcept;
    double getSampleRate() const noexcept { return currentSampleRate; }
    int getBlockSize() const noexcept { return currentBlockSize; }
    int getTotalNumInputChannels() const noexcept { return numInputChannels; }
    int getTotalNumOutputChannels() const noexcept { return numOutputChannels; }

    /** Appends a parameter and takes ownership of it (before processing starts). */
    void addParameter (EffectParameter* parameter);
    /** The parameters in the order they were added. */
    const juce::Array<EffectParameter*>& getParameters() const noexcept { return parameterList; }

private:
    juce::OwnedArray<EffectParameter> ownedParameters;
    juce::Array<EffectParameter*> parameterList;
    double currentSampleRate = 0.0;
    int currentBlockSize = 0;
    int numInputChannels = 0;
    int numOutputChannels = 0;

    JUCE_DECLARE_NON_COPYABLE (EffectProcessor)
};
