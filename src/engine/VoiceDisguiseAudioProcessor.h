#pragma once

#include "FxBase.h"
#include "PitchShifter.h"

#include <sync/PadVoiceDisguiseParams.h>

#include <limits>

/** Masks the speaker: the left input shifted down 7 semitones, through a 100 ms feedback comb (0.2),
    to both outputs. Its stretcher and comb keep their contents across bypass. */
class VoiceDisguiseAudioProcessor : public FxBase
{
public:
    explicit VoiceDisguiseAudioProcessor (PadVoiceDisguiseParams& settings);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void applyPendingSettings() override;
    /** Never skipped: the shifter's framing runs on through silence. */
    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;

    /** The disguise's comb over n samples in place: out = 0.8 x + 0.2 g, line = x + 0.2 g. */
    void applyComb (float* data, int n) noexcept;

    int lineLength() const noexcept { return length; }
    int delayLength() const noexcept { return delay; }

    PitchShifter shifter;

private:
    int core (juce::AudioBuffer<float>& buffer);

    ParameterRelay<bool> enabledRelay;
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> delayBuffer;
    int length = 0;
    int writeIndex = 0;
    int delay = 0;
};
