#pragma once

#include "FxBase.h"
#include "PitchShifter.h"

#include <sync/PadPitchShiftParams.h>

/** Shifts the voice by -12..+12 semitones (clamped; NaN -12). Mono: the left input, shifted, goes to
    both outputs. Entering Bypassed clears the stretcher, so switching on again replays nothing. */
class PitchShiftAudioProcessor : public FxBase
{
public:
    explicit PitchShiftAudioProcessor (PadPitchShiftParams& settings);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void applyPendingSettings() override;
    void setBypassMode (BypassMode m) override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;
    void processBypassed (juce::AudioBuffer<float>& buffer) override;

    PitchShifter shifter;

private:
    int shift (juce::AudioBuffer<float>& buffer);

    juce::AudioBuffer<float> scratch;
    bool resetPending = false;   // audio thread: set on entering Bypassed, consumed while bypassed
    ParameterRelay<bool> enabledRelay;
    ParameterRelay<float> semitonesRelay;
};
