#pragma once

#include "FxBase.h"
#include "PitchShifter.h"

#include <sync/PadPitchShiftParams.h>

#include <limits>

/** Shifts the voice by -12..+12 semitones (clamped; NaN -12). Mono: the left input, shifted, goes to
    both outputs. Entering Bypassed clears the stretcher, so switching on again replays nothing.

    The "Semitones" parameter follows the settings through its relay like every other setting, and the
    shifter applies it at the start of a block; the stretcher it changes over to is readied on the
    message thread when the setting changes (a new pitch allocates inside it). */
class PitchShiftAudioProcessor : public FxBase
{
public:
    explicit PitchShiftAudioProcessor (PadPitchShiftParams& settings);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void applyPendingSettings() override;
    /** Never skipped: the shifter's framing runs on through silence. */
    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    void setBypassMode (BypassMode m) override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;
    void processBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The "Semitones" value of a shift in semitones. */
    static float semitonesParameterFor (float semitones) noexcept;

    PitchShifter shifter;

private:
    int shift (juce::AudioBuffer<float>& buffer);

    juce::AudioBuffer<float> scratch;
    bool resetPending = false;   // audio thread: set on entering Bypassed, consumed while bypassed
    std::atomic<bool> inBlock { false };   // processBlock is running: a parameter set now comes from a relay
    ParameterRelay<bool> enabledRelay;
    ParameterRelay<float> semitonesRelay;
    sigslot::scoped_connection pitchConnection;
};
