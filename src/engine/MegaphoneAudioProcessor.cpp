/*
 * Drives each stereo sample into a hard clipper, then through a low-pass and a high-pass per
 * channel. One intensity value sets the drive, the clip-table row and both filter corners. Until
 * prepareToPlay has made the four filters, run leaves the buffer untouched. The same sample loop
 * serves the steady effect and the fade between wet and dry.
 */
#include "MegaphoneAudioProcessor.h"

#include <algorithm>
#include <cmath>

MegaphoneAudioProcessor::MegaphoneAudioProcessor (PadDistortionParams& settings)
    : FxBase ("Distortion"), enabledRelay (settings.enabled), intensityRelay (settings.intensity)
{
    addFxParameter ("Intensity", [this] (float x) { setIntensity (x); });

    followEnabled (enabledRelay);
    intensityRelay.signal.connect ([this] (float x) { parameter (1).setValue (clampSetting (x, 0.0f, 1.0f)); });
}

int MegaphoneAudioProcessor::clipIndexFor (float intensity) noexcept
{
    if (std::isnan (intensity))
        return 0;
    const double scaled = std::clamp (std::trunc ((double) intensity * -10.0), -100.0, 100.0);
    // ~n is -n - 1, which turns the negated tens into the row: 0.75 gives -7.5, truncated to -7,
    // so row 6; 0 gives -1, clamped to row 0. The clamp above keeps the cast defined for infinite
    // input.
    const int row = ~(int) scaled;
    return std::clamp (row, 0, (int) lowerClip.size() - 1);
}

void MegaphoneAudioProcessor::setIntensity (float x)
{
    const double fs = getSampleRate();
    if (fs == 0.0)
        return;

    design (fs, x);
    drive = x + 1.0f;
    clipIndex = clipIndexFor (x);
}

void MegaphoneAudioProcessor::design (double fs, float x)
{
    const double pi = std::acos (-1.0);
    const double sqrt2 = std::sqrt (2.0);

    // Second-order Butterworth sections by the bilinear transform. As x goes from 0 to 1 the
    // low-pass corner falls from 5000 to 2000 Hz and the high-pass corner rises from 200 to 1450
    // Hz.
    const double lowFc = 5000.0 - 3000.0 * (double) x;
    const double kl = 1.0 / std::tan (pi * lowFc / fs);
    const double nl = 1.0 / (1.0 + sqrt2 * kl + kl * kl);

    const double highFc = 200.0 + 1250.0 * (double) x;
    const double kh = std::tan (pi * highFc / fs);
    const double nh = 1.0 / (1.0 + sqrt2 * kh + kh * kh);

    for (size_t i = 0; i < bandFilters.size(); ++i)
    {
        // Only coefficients are written; s1 and s2 carry on, so a new intensity does not cut off
        // the filters' history.
        auto& f = bandFilters[i];
        if (i % 2 == 0)
        {
            f.b0 = (float) nl;
            f.b1 = (float) (2.0 * nl);
            f.b2 = (float) nl;
            f.a1 = (float) (2.0 * (1.0 - kl * kl) * nl);
            f.a2 = (float) ((1.0 - sqrt2 * kl + kl * kl) * nl);
        }
        else
        {
            f.b0 = (float) nh;
            f.b1 = (float) (-2.0 * nh);
            f.b2 = (float) nh;
            f.a1 = (float) (2.0 * (kh * kh - 1.0) * nh);
            f.a2 = (float) ((1.0 - sqrt2 * kh + kh * kh) * nh);
        }
    }
}

void MegaphoneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
    // Two filters per channel with zero history; this comes before design, which fills only
    // filters that exist.
    bandFilters.assign ((size_t) (2 * getTotalNumInputChannels()), MegaphoneFilter {});
    design (sampleRate, parameter (1).getValue());
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void MegaphoneAudioProcessor::applyPendingSettings()
{
    enabledRelay.drain();
    intensityRelay.drain();
}

void MegaphoneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    applyPendingSettings();
    applySwitchChanges();
    dispatch (buffer);
}

template <bool fading>
void MegaphoneAudioProcessor::run (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2 || bandFilters.size() < 4)
        return;

    const float lower = lowerClip[(size_t) clipIndex];
    const float upper = upperClip[(size_t) clipIndex];
    float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // One ramp step per frame, shared by both channels: r = 1 is fully dry, 0 fully wet.
        const float r = fading ? bypassRamp.step() : 0.0f;

        for (int c = 0; c < 2; ++c)
        {
            const float dry = channels[c][i];
            float v = drive * dry;
            v = v > upper ? upper : (v < lower ? lower : v);
            // At intensity 1 an input of 0.5 is driven to 1.0 and clipped to 0.15; the two stage
            // gains then multiply by 4, less what the filters take away.
            const float wet = stageGain * bandFilters[(size_t) (2 * c + 1)].process (stageGain * bandFilters[(size_t) (2 * c)].process (v));
            channels[c][i] = fading ? wet * (1.0f - r) + dry * r : wet;
        }
    }
}

void MegaphoneAudioProcessor::processFull (juce::AudioBuffer<float>& buffer)
{
    run<false> (buffer);
}

void MegaphoneAudioProcessor::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    run<true> (buffer);
    settleBypass();
}
