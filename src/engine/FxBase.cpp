/*
 * Supplies the effects' common behaviour: a bypass parameter, the rate for the bypass ramp, and a
 * default block call that passes one buffer as both input and output. Parameter changes act
 * through the callback each parameter holds.
 */
#include "FxBase.h"

#include <cmath>

float gainToDecibels (float g)
{
    // 0.00001 is exactly -100 dB, so the curve meets the floor without a jump, and zero never
    // reaches the logarithm.
    return g < 0.00001f ? -100.0f : 20.0f * std::log10 (g);
}

FxBase::FxBase (juce::String displayName)
    : name (std::move (displayName))
{
    // Must be added before any other parameter, because getBypassParameter and followEnabled take
    // index 0 to be the bypass.
    addFxParameter ("Bypass", [this] (float v) { bypassed.set (v > 0.5f); });
}

void FxBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void FxBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBuffers (buffer, buffer);
}

EffectParameter* FxBase::getBypassParameter() const
{
    const auto& list = getParameters();
    return list.isEmpty() ? nullptr : list.getUnchecked (0);
}

void FxBase::processBuffers (juce::AudioBuffer<float>&, juce::AudioBuffer<float>&)
{
}

void FxBase::setSampleRate (double r)
{
    if (r != 0.0)
        bypassRamp.setSampleRate (r);
}

EffectParameter& FxBase::parameter (int index) const
{
    return *getParameters().getUnchecked (index);
}

FxParameter& FxBase::addFxParameter (const juce::String& parameterName, std::function<void (float)> onChange)
{
    auto* p = new FxParameter (parameterName, std::move (onChange));
    addParameter (p);
    return *p;
}

void FxBase::followEnabled (ParameterRelay<bool>& relay)
{
    relay.signal.connect ([this] (bool on) { parameter (0).setValue (on ? 0.0f : 1.0f); });
}
