/*
 * A stereo echo built on one ring per channel. Each block drains the settings and switches,
 * filters the input into a separate buffer and dispatches on the bypass mode. The running handlers
 * read the ring behind the write index, add the echo to the unfiltered dry signal and write the
 * filtered input plus feedback back; the bypassed one empties the ring. Until prepareToPlay has
 * sized the ring, blocks pass unchanged.
 */
#include "DelayAudioProcessor.h"

#include <cmath>

DelayAudioProcessor::DelayAudioProcessor (PadEchoParams& settings)
    : FxBase ("Delay"),
      enabledRelay (settings.enabled),
      lowCutRelay (settings.lowCut),
      highCutRelay (settings.highCut),
      delayRelay (settings.delay),
      mixRelay (settings.mix),
      decayRelay (settings.decay)
{
    // Numbered from 1 in the order added, which the setters below rely on: feedback is 4 and mix
    // is 5.
    addFxParameter ("Low Cut", [this] (float x) { designLowCut (x); });
    addFxParameter ("High Cut", [this] (float x) { designHighCut (x); });
    addFxParameter ("Delay Time", [this] (float x) { setDelay (x); });
    // Held to 0.9 so that repeats die away even at the full setting: 0.9, 0.81, 0.729 of the
    // first.
    addFxParameter ("Feedback", [this] (float x) { feedback = 0.9f * clampSetting (x, 0.0f, 1.0f); });
    addFxParameter ("Mix", [this] (float x) { mix = x; });

    followEnabled (enabledRelay);
    lowCutRelay.signal.connect ([this] (float f) { parameter (1).setValue (std::sqrt (clampSetting ((f - 20.0f) / 480.0f, 0.0f, 1.0f))); });
    highCutRelay.signal.connect ([this] (float f) { parameter (2).setValue (std::sqrt (clampSetting ((f - 1000.0f) / 19000.0f, 0.0f, 1.0f))); });
    delayRelay.signal.connect ([this] (float d) { parameter (3).setValue (clampSetting (d, 0.0f, 1.0f)); });
    mixRelay.signal.connect ([this] (float m) { parameter (5).setValue (clampSetting (m, 0.0f, 1.0f)); });
    decayRelay.signal.connect ([this] (float k) { parameter (4).setValue (clampSetting (k, 0.0f, 1.0f)); });
}

void DelayAudioProcessor::designLowCut (float x)
{
    if (getSampleRate() > 0.0)
        designHighPass ((float) getSampleRate(), 480.0f * x * x + 20.0f, 0.7071f, lowCut.band (0).coefficients);
}

void DelayAudioProcessor::designHighCut (float x)
{
    if (getSampleRate() > 0.0)
        designLowPass ((float) getSampleRate(), 19000.0f * x * x + 1000.0f, 0.7071f, highCut.band (0).coefficients);
}

// The delay runs from 0.05 s to 1 s: x = 0.5 at 48 kHz gives 0.525 * 48000 = 25200 samples.
void DelayAudioProcessor::setDelay (float x)
{
    // Never further back than the line holds (one second at the prepared rate).
    delaySamples = (0.95f * clampSetting (x, 0.0f, 1.0f) + 0.05f) * (float) getSampleRate();
}

void DelayAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);

    // One slot more than a full second, so at the longest delay the read position is still one
    // slot past the write index.
    ringSize = (int) (float) sampleRate + 1;
    ring.setSize (2, ringSize);
    ring.clear();
    filtered.setSize (2, maximumExpectedSamplesPerBlock);
    filtered.clear();
    // An index kept from a larger ring could lie outside the new one.
    writeIndex = 0;

    lowCut.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    highCut.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    lowCut.bypassed.set (false);
    highCut.bypassed.set (false);

    designLowCut (parameter (1).getValue());
    designHighCut (parameter (2).getValue());
    setDelay (parameter (3).getValue());

    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void DelayAudioProcessor::applyPendingSettings()
{
    enabledRelay.drain();
    lowCutRelay.drain();
    highCutRelay.drain();
    delayRelay.drain();
    mixRelay.drain();
    decayRelay.drain();
}

void DelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying echoes shrink towards zero and could otherwise linger as denormal numbers, which
    // are slow on many processors.
    juce::ScopedNoDenormals noDenormals;

    applyPendingSettings();
    applySwitchChanges();
    lowCut.applySwitchChanges();
    highCut.applySwitchChanges();

    if (ringSize == 0 || buffer.getNumChannels() < 2)
        return;

    const int n = std::min (buffer.getNumSamples(), filtered.getNumSamples());
    for (int c = 0; c < 2; ++c)
    {
        lowCut.state (c).process (buffer.getReadPointer (c), filtered.getWritePointer (c), n);
        highCut.state (c).process (filtered.getReadPointer (c), filtered.getWritePointer (c), n);
    }

    dispatch (buffer);
}

void DelayAudioProcessor::setBypassMode (BypassMode m)
{
    if (m == Bypassed)
        flushRemaining = ringSize;
    audioBypassMode.store ((int) m);
}

void DelayAudioProcessor::updateBypass()
{
    // The filters receive both switches and drain them here, so they change over in the same block
    // as the echo.
    for (auto* eq : { &lowCut, &highCut })
    {
        eq->bypassed.set (isOwnSwitchOff());
        eq->chainBypassed.set (isChainSwitchOff());
        eq->applySwitchChanges();
    }

    FxBase::updateBypass();
}

template <bool fading>
void DelayAudioProcessor::run (juce::AudioBuffer<float>& buffer)
{
    const int n = std::min (buffer.getNumSamples(), filtered.getNumSamples());
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* fl = filtered.getReadPointer (0);
    const float* fr = filtered.getReadPointer (1);
    float* ringL = ring.getWritePointer (0);
    float* ringR = ring.getWritePointer (1);
    const float size = (float) ringSize;

    for (int i = 0; i < n; ++i)
    {
        const float fade = fading ? 1.0f - bypassRamp.step() : 1.0f;

        // Adding size keeps the argument positive, as the delay is shorter than the ring: index
        // 100 with a delay of 2400 in 48001 slots reads at 45701.
        const float t = std::fmod ((float) writeIndex - delaySamples + size, size);
        int k = (int) std::floor (t);
        if (k >= ringSize)
            k -= ringSize;
        // The read position can fall between two slots: frac = 0.25 takes three quarters of slot k
        // and a quarter of k2, which wraps to 0 at the end.
        const float frac = t - (float) k;
        const int k2 = (k + 1) % ringSize;

        // The fade is applied ahead of the feedback, so during a crossfade the echo returned to
        // the ring shrinks along with the one heard.
        const float wetL = (ringL[k] + (ringL[k2] - ringL[k]) * frac) * fade;
        const float wetR = (ringR[k] + (ringR[k2] - ringR[k]) * frac) * fade;

        const float dryL = left[i], dryR = right[i];
        left[i] = wetL * mix + dryL;
        right[i] = wetR * mix + dryR;

        ringL[writeIndex] = wetL * feedback + fl[i];
        ringR[writeIndex] = wetR * feedback + fr[i];

        if (++writeIndex == ringSize)
            writeIndex = 0;
    }
}

void DelayAudioProcessor::processFull (juce::AudioBuffer<float>& buffer)
{
    run<false> (buffer);
}

void DelayAudioProcessor::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    run<true> (buffer);
    settleBypass();
}

void DelayAudioProcessor::processBypassed (juce::AudioBuffer<float>& buffer)
{
    if (flushRemaining == 0)
        return;

    const int m = std::min (buffer.getNumSamples(), flushRemaining);
    for (int c = 0; c < 2; ++c)
    {
        float* data = ring.getWritePointer (c);
        for (int i = 0, w = writeIndex; i < m; ++i)
        {
            data[w] = 0.0f;
            if (++w == ringSize)
                w = 0;
        }
    }

    // Advancing the index with the clearing takes successive blocks once round the ring: 48001
    // slots in blocks of 512 need 94 calls, after which nothing more is written.
    flushRemaining -= m;
    writeIndex = (writeIndex + m) % ringSize;
}
