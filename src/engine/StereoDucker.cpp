/*
 * Derives a per-sample gain curve from a side-chain signal and multiplies it into another buffer.
 * computeGain only reads the side chain and fills gainCurve, which applyGain then uses, so the
 * side chain must be processed first in each block.
 */
#include "StereoDucker.h"

#include <algorithm>
#include <cmath>

void StereoDucker::processBlock (juce::AudioBuffer<float>& sideChain, juce::MidiBuffer&)
{
    applySwitchChanges();
    dispatch (sideChain);
}

void StereoDucker::setBlockSize (int n)
{
    if (n != 0)
        gainCurve.assign ((size_t) n, 1.0f);
}

void StereoDucker::setBypassMode (BypassMode m)
{
    audioBypassMode.store ((int) m);
    if (m == Bypassed)
        std::fill (gainCurve.begin(), gainCurve.end(), 1.0f);
}

void StereoDucker::computeGain (juce::AudioBuffer<float>& sideChain)
{
    if (rangeControl.gain != rangeRamp.target.value)
        rangeRamp.target.set (rangeControl.gain);

    const int n = std::min (sideChain.getNumSamples(), (int) gainCurve.size());
    const float* left = sideChain.getReadPointer (0);
    // A mono side chain serves as both left and right.
    const float* right = sideChain.getReadPointer (std::min (1, sideChain.getNumChannels() - 1));

    for (int i = 0; i < n; ++i)
    {
        const float d = std::max (std::abs (left[i]), std::abs (right[i]));
        const float g = rangeRamp.step();
        gateStep (d);
        // Equals 1 - envelope * (1 - g): envelope 0 leaves unity gain, envelope 1 gives g, and
        // envelope 0.5 with g 0.2 gives 0.6.
        gainCurve[(size_t) i] = (1.0f - envelope) * (1.0f - g) + g;
    }

}

void StereoDucker::processFull (juce::AudioBuffer<float>& sideChain)
{
    computeGain (sideChain);
}

void StereoDucker::processCrossfade (juce::AudioBuffer<float>& sideChain)
{
    computeGain (sideChain);
    for (int i = 0; i < sideChain.getNumSamples(); ++i)
        bypassRamp.step();
    settleBypass();
}

void StereoDucker::applyGain (juce::AudioBuffer<float>& buffer) const
{
    // Samples beyond the curve's length, and channels after the second, pass unchanged.
    const int n = std::min (buffer.getNumSamples(), (int) gainCurve.size());
    for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            data[i] *= gainCurve[(size_t) i];
    }
}
