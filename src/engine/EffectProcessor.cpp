/*
 * Stores a processor's channel layout and timing, and keeps its parameters in two lists, one
 * owning them and one handing them out.
 */
#include "EffectProcessor.h"

void EffectProcessor::setPlayConfigDetails (int numInputs, int numOutputs, double sampleRate, int blockSize) noexcept
{
    numInputChannels = numInputs;
    numOutputChannels = numOutputs;
    currentSampleRate = sampleRate;
    currentBlockSize = blockSize;
}

void EffectProcessor::addParameter (EffectParameter* parameter)
{
    jassert (parameter != nullptr);
    ownedParameters.add (parameter);
    parameterList.add (parameter);
}
