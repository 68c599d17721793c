/*
 * Filters each channel through its biquad bands in series, bypassing a band by pointing it at
 * identity coefficients instead of skipping it. Channels share a band's coefficients but have
 * their own filter states. Each block takes in settings and switch changes before it is
 * dispatched, so the filter runs with up-to-date pointers.
 */
#include "EqBase.h"

EqBase::EqBase (int channels)
    : FxBase ("EQ")
{
    for (std::uint64_t b = 0; b < bandCount; ++b)
        bands.push_back (std::make_unique<EqBand> (&bandsBypassed));

    // The order must match the index in state(): channel times bandCount plus band.
    for (int c = 0; c < channels; ++c)
        for (std::uint64_t b = 0; b < bandCount; ++b)
            states.push_back (std::make_unique<BiquadState> (bands[b].get()));
}

void EqBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int channels = (int) (states.size() / bandCount);
    setPlayConfigDetails (channels, channels, sampleRate, maximumExpectedSamplesPerBlock);
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void EqBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    applyPendingSettings();
    applySwitchChanges();
    dispatch (buffer);
}

void EqBase::updateBypass()
{
    const bool v = isSwitchedOff();
    if (v != bandsBypassed.value)
        bandsBypassed.set (v);

    // Reads bandsBypassed, so it has to follow the update above.
    for (auto& b : bands)
        b->active = (b->bypassed.value || bandsBypassed.value) ? &BiquadCoefficients::identity() : &b->coefficients;

    FxBase::updateBypass();
}

void EqBase::filter (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int b = 0; b < (int) bandCount; ++b)
            state (c, b).process (data, data, n);
    }
}

void EqBase::processFull (juce::AudioBuffer<float>& buffer)
{
    filter (buffer);
}

void EqBase::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    filter (buffer);
    // The ramp's gain is not applied to the audio; stepping it once per sample just advances it by
    // the block's length before settleBypass.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        bypassRamp.step();
    settleBypass();
}
