/*
 * Each block first takes in pending settings and switch changes, then passes the range gain to its
 * ramp, and only then computes audio. One gain per sample, taken from the louder channel, is
 * written to gainCurve and applied to both sides, which keeps the stereo image still. The detector
 * state carries over from block to block.
 */
#include "GateStereoDspProcess.h"

#include <cmath>

void GateStereoDspProcess::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void GateStereoDspProcess::setSampleRate (double r)
{
    // A rate of zero leaves the ramps at their earlier rate.
    if (r == 0.0)
        return;

    rangeRamp.setSampleRate (r);
    bypassRamp.setSampleRate (r);
}

void GateStereoDspProcess::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    applyPendingSettings();
    applySwitchChanges();

    // updateBypass and the range parameter only change the record; the ramp turns that jump into a
    // glide.
    if (rangeControl.gain != rangeRamp.target.value)
        rangeRamp.target.set (rangeControl.gain);

    dispatch (buffer);
}

void GateStereoDspProcess::computeAndApply (juce::AudioBuffer<float>& buffer)
{
    // Such a buffer passes unchanged. An empty curve would also make the loop below advance by 0
    // and never end.
    if (buffer.getNumChannels() < 2 || gainCurve.empty())
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int total = buffer.getNumSamples();
    const int capacity = (int) gainCurve.size();

    // A block longer than the prepared size runs in pieces of the curve's length.
    for (int offset = 0; offset < total; offset += capacity)
    {
        const int n = std::min (capacity, total - offset);
        float* l = left + offset;
        float* r = right + offset;

        for (int i = 0; i < n; ++i)
        {
            const float g = rangeRamp.step();
            gateStep (std::max (std::abs (l[i]), std::abs (r[i])));
            // The envelope moves the gain between the range gain g and 1: with g = 0.1, a closed
            // gate gives 0.1, a half-open one 0.55 and an open one 1.
            gainCurve[(size_t) i] = (1.0f - g) * envelope + g;
        }

        for (int i = 0; i < n; ++i)
        {
            l[i] *= gainCurve[(size_t) i];
            r[i] *= gainCurve[(size_t) i];
        }
    }
}

void GateStereoDspProcess::processFull (juce::AudioBuffer<float>& buffer)
{
    computeAndApply (buffer);
}

void GateStereoDspProcess::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    computeAndApply (buffer);
    // The bypass ramp is only advanced, not applied: the sound itself fades through rangeRamp,
    // whose target is 1 while the gate is off.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        bypassRamp.step();
    settleBypass();
}
