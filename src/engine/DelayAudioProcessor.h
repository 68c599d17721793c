#pragma once

#include "FxBase.h"
#include "StereoEq.h"

#include <sync/PadEchoParams.h>

/** The echo of the send-effect chain: a stereo delay line of up to one second with fractional read,
    feedback and a wet level added to the dry signal. What enters the line is band-limited by a low cut
    and a high cut. While bypassed it clears its line, so switching it on again starts from silence.

    Settings (clamped: cut-offs to 20..500 Hz and 1000..20000 Hz, delay, mix and decay to 0..1, NaN
    the low end) arrive through relays and apply at the start of a block. */
class DelayAudioProcessor : public FxBase
{
public:
    explicit DelayAudioProcessor (PadEchoParams& settings);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** The one-second line and its smoothing. */
    double getTailLengthSeconds() const override { return 1.5; }
    void applyPendingSettings() override;
    void setBypassMode (BypassMode m) override;
    void updateBypass() override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;
    void processBypassed (juce::AudioBuffer<float>& buffer) override;

    float delayInSamples() const noexcept { return delaySamples; }
    float feedbackGain() const noexcept { return feedback; }
    float mixGain() const noexcept { return mix; }
    /** The delay memory (two channels of rate + 1 samples once prepared). */
    const juce::AudioBuffer<float>& line() const noexcept { return ring; }

    StereoEq lowCut;   // high-pass feeding the line
    StereoEq highCut;  // low-pass feeding the line

private:
    void designLowCut (float x);
    void designHighCut (float x);
    void setDelay (float x);
    template <bool fading>
    void run (juce::AudioBuffer<float>& buffer);

    juce::AudioBuffer<float> ring;
    juce::AudioBuffer<float> filtered;
    int ringSize = 0;
    int writeIndex = 0;
    float delaySamples = 0.0f;
    float feedback = 0.0f;
    float mix = 0.0f;
    int flushRemaining = 0;

    ParameterRelay<bool> enabledRelay;
    ParameterRelay<float> lowCutRelay, highCutRelay, delayRelay, mixRelay, decayRelay;
};
