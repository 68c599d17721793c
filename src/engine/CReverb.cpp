/*
 * Settings wait in relays until processBlock drains them; each then sets a parameter whose
 * callback redesigns a filter, retunes both tanks or moves the wet target. A stereo block is next
 * reduced to the filtered mono send, which the full and crossfading handlers feed to the tanks.
 * Once bypassed, the handler clears the tank memories instead. prepareToPlay has to come first, as
 * it sizes the send and supplies the sample rate.
 */
#include "CReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// nearbyint rounds halves to even in the default mode, so 0.5 gives 2.5 and row 2; 1.0 gives 5,
// which is held to row 4.
int reverbModelRow (float m) noexcept
{
    const float scaled = std::nearbyint (clampSetting (m, 0.0f, 1.0f) * 5.0f);
    return scaled > 4.0f ? 4 : (int) scaled;
}

CReverb::CReverb (PadReverbParams& settings)
    : FxBase ("Reverb"),
      enabledRelay (settings.enabled),
      mixRelay (settings.mix),
      lowCutRelay (settings.lowCut),
      highCutRelay (settings.highCut),
      modelRelay (settings.model)
{
    // The tanks and their lines point into this object's own arrays, so the object must stay at
    // one address while they are in use.
    leftTank.memory = leftMemory;
    rightTank.memory = rightMemory;
    for (auto* t : { &leftTank, &rightTank })
        for (auto& line : t->lines)
            line.memory = t->memory;

    // The setters below address parameters by number, from wet/dry at 1 to model at 5, so the
    // order of these additions must be kept.
    addFxParameter ("Wet/dry", [this] (float) { refreshWetTarget(); });
    addFxParameter ("Low Cut", [this] (float p) { designLowCut (p); });
    addFxParameter ("High Cut", [this] (float p) { designHighCut (p); });
    addFxParameter ("Decay", [this] (float x) { applyDecay (x); });
    addFxParameter ("Model", [this] (float m) {
        if (m != model)
            applyModel (m);
    });

    followEnabled (enabledRelay);
    mixRelay.signal.connect ([this] (float p) { parameter (1).setValue (clampSetting (p, 0.0f, 1.0f)); });
    // Inverse of the mapping in designLowCut: 140 Hz gives 120 / 480 = 0.25, whose root 0.5 is
    // turned back into 0.25 * 480 + 20 = 140 Hz.
    lowCutRelay.signal.connect ([this] (float h) { parameter (2).setValue (std::sqrt (clampSetting ((h - 20.0f) / 480.0f, 0.0f, 1.0f))); });
    highCutRelay.signal.connect ([this] (float h) { parameter (3).setValue (std::sqrt (clampSetting ((h - 1000.0f) / 19000.0f, 0.0f, 1.0f))); });
    modelRelay.signal.connect ([this] (float m) { parameter (5).setValue (clampSetting (m, 0.0f, 1.0f)); });
}

void CReverb::refreshWetTarget()
{
    const float p = parameter (1).getValue();
    // Full mix is unity gain and lower values fall along a 50 dB scale: p = 0.5 gives -25 dB,
    // about 0.056. The scale itself ends at -50 dB, so p = 0 is made silent separately.
    const float t = (isSwitchedOff() || p == 0.0f) ? 0.0f : std::pow (10.0f, (1.0f - p) * -50.0f / 20.0f);
    if (t != wetRamp.target.value)
        wetRamp.target.set (t);
}

void CReverb::designLowCut (float p)
{
    if (getSampleRate() > 0.0)
        designHighPass ((float) getSampleRate(), p * p * 480.0f + 20.0f, 0.7071f, lowCutFilter.band (0).coefficients);
}

void CReverb::designHighCut (float p)
{
    if (getSampleRate() > 0.0)
        designLowPass ((float) getSampleRate(), p * p * 19000.0f + 1000.0f, 0.7071f, highCutFilter.band (0).coefficients);
}

void CReverb::applyModel (float m)
{
    const double fs = getSampleRate();
    if (fs == 0.0)
        return;

    row = reverbModelRow (m);
    leftTank.setUp (0, row, fs);
    rightTank.setUp (1, row, fs);
    // Each row brings its own decay, so choosing a model replaces the one in force.
    applyDecay (reverbModel (row).defaultDecay);
    model = m;
}

void CReverb::applyDecay (float x)
{
    decay = x;
    const double fs = getSampleRate();
    if (fs == 0.0)
        return;

    // From 10 ms at x = 0 to 10.01 s at x = 1; 0.6 at 48 kHz gives 288000 + 480 = 288480 samples.
    const double t = fs * 10.0 * (double) x + fs / 100.0;
    leftTank.setDecaySamples (t);
    rightTank.setDecaySamples (t);
}

void CReverb::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
    send.setSize (1, maximumExpectedSamplesPerBlock);
    send.clear();
    for (auto* eq : { &lowCutFilter, &highCutFilter })
    {
        eq->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
        eq->bypassed.set (false);
    }
    // Relies on setPlayConfigDetails above, since applyModel and the filter designs read the rate
    // through getSampleRate.
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void CReverb::setSampleRate (double r)
{
    if (r == 0.0)
        return;

    bypassRamp.setSampleRate (r);
    wetRamp.setSampleRate (r);
    applyModel (model);
    applyDecay (decay);
    refreshWetTarget();
    designLowCut (parameter (2).getValue());
    designHighCut (parameter (3).getValue());
}

void CReverb::applyPendingSettings()
{
    enabledRelay.drain();
    mixRelay.drain();
    lowCutRelay.drain();
    highCutRelay.drain();
    modelRelay.drain();
}

void CReverb::updateBypass()
{
    // The wet target depends on the switches too, so it is worked out again when one changes.
    refreshWetTarget();
    FxBase::updateBypass();
}

void CReverb::setBypassMode (BypassMode m)
{
    // Only marks the memories for clearing; processBypassed does it in pieces, so no single block
    // pays for the whole size.
    if (m == Bypassed)
        flushRemaining = ReverbTank::memorySize;
    audioBypassMode.store ((int) m);
}

void CReverb::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    applyPendingSettings();
    applySwitchChanges();
    lowCutFilter.applySwitchChanges();
    highCutFilter.applySwitchChanges();

    if (buffer.getNumChannels() < 2)
        return;

    const int n = std::min (buffer.getNumSamples(), send.getNumSamples());
    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (1);
    float* s = send.getWritePointer (0);
    for (int i = 0; i < n; ++i)
        s[i] = (left[i] + right[i]) * 0.05f;

    // Filtered before the mode is looked at, so the filters' history keeps following the input
    // while the reverb is bypassed.
    lowCutFilter.state (0).process (s, s, n);
    highCutFilter.state (0).process (s, s, n);

    dispatch (buffer);
}

void CReverb::processFull (juce::AudioBuffer<float>& buffer)
{
    const int n = std::min (buffer.getNumSamples(), send.getNumSamples());
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* s = send.getReadPointer (0);

    // The tanks a chunk at a time (their memories are apart, so one after the other is the same).
    constexpr int chunk = 128;
    float l[chunk], r[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        leftTank.processBlock (s + start, l, m);
        rightTank.processBlock (s + start, r, m);
        for (int i = 0; i < m; ++i)
        {
            const float w = wetRamp.step();
            left[start + i] += w * l[i];
            right[start + i] += w * r[i];
        }
    }
}

void CReverb::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    const int n = std::min (buffer.getNumSamples(), send.getNumSamples());
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* s = send.getReadPointer (0);

    for (int i = 0; i < n; ++i)
    {
        const float r = bypassRamp.step();
        const float w = wetRamp.step();
        // Only the wet part fades; the dry signal stays at full level.
        left[i] += leftTank.process (s[i]) * w * (1.0f - r);
        right[i] += rightTank.process (s[i]) * w * (1.0f - r);
    }
    settleBypass();
}

void CReverb::processBypassed (juce::AudioBuffer<float>& buffer)
{
    if (flushRemaining == 0)
        return;

    // Clears upward from the start: with blocks of 512 the first call takes samples 0 to 511, the
    // next 512 to 1023, and the last is cut to what remains.
    const auto n = std::min ((std::uint64_t) buffer.getNumSamples(), flushRemaining);
    const auto start = (size_t) (ReverbTank::memorySize - flushRemaining);
    std::memset (leftMemory + start, 0, sizeof (float) * (size_t) n);
    std::memset (rightMemory + start, 0, sizeof (float) * (size_t) n);
    flushRemaining -= n;
}
