#pragma once

#include "FxBase.h"
#include "MonoEq.h"
#include "ReverbTank.h"

#include <sync/PadReverbParams.h>

/** The row a model value selects, m x 5 rounded half to even and kept to the five rows. */
int reverbModelRow (float model) noexcept;
/** A row of the room-model table (rows outside 0..4 take the nearest). */
const ReverbModel& reverbModel (int row) noexcept;

/** The reverb of the send-effect chain: a quiet mono send, band-limited, feeds two sixteen-line
    feedback delay networks (one per output) whose output, scaled by a smoothed wet gain, is added to
    the untouched dry signal. Both tank memories live inside the object: its owner creates it on the
    heap. Settings are clamped (mix and the cut-off mappings to 0..1, the model to the five rows, NaN
    the low end) before they reach the parameters. */
class CReverb : public FxBase
{
public:
    explicit CReverb (PadReverbParams& settings);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void applyPendingSettings() override;
    void setSampleRate (double r) override;
    void updateBypass() override;
    void setBypassMode (BypassMode m) override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;
    void processBypassed (juce::AudioBuffer<float>& buffer) override;

    float currentModel() const noexcept { return model; }
    float currentDecay() const noexcept { return decay; }
    int currentRow() const noexcept { return row; }
    float wetTarget() const noexcept { return wetRamp.target.value; }
    const ReverbTank& tank (int channel) const noexcept { return channel == 0 ? leftTank : rightTank; }

    MonoEq lowCutFilter;
    MonoEq highCutFilter;

private:
    void refreshWetTarget();
    void applyModel (float m);
    void applyDecay (float x);
    void designLowCut (float p);
    void designHighCut (float p);

    ParameterRelay<bool> enabledRelay;
    ParameterRelay<float> mixRelay, lowCutRelay, highCutRelay, modelRelay;
    float model = 0.2f;
    float decay = 0.6f;
    int row = 1;
    juce::AudioBuffer<float> send;
    ReverbTank leftTank, rightTank;
    float leftMemory[ReverbTank::memorySize] = {};
    float rightMemory[ReverbTank::memorySize] = {};
    FxDezipperControl wetRamp { &fxSampleRate(), 0.0f };
    std::uint64_t flushRemaining = 0;
};
