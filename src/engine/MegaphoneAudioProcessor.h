#pragma once

#include "FxBase.h"
#include "MegaphoneFilter.h"

#include <sync/PadDistortionParams.h>

#include <array>
#include <vector>

/** The megaphone voice effect: drives the signal into a hard clipper whose level follows one
    "Intensity" control, then narrows the band with a low-pass and a high-pass whose corners follow the
    same control. The intensity is clamped to 0..1 (NaN 0) before it reaches the parameter, and the
    clip row never leaves the table. */
class MegaphoneAudioProcessor : public FxBase
{
public:
    explicit MegaphoneAudioProcessor (PadDistortionParams& settings);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void applyPendingSettings() override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;

    /** The clip-table row an intensity selects: max(0, trunc(10 x) - 1), at most the last row. */
    static int clipIndexFor (float intensity) noexcept;

    float driveGain() const noexcept { return drive; }
    int clipRow() const noexcept { return clipIndex; }
    const std::vector<MegaphoneFilter>& filters() const noexcept { return bandFilters; }

    static constexpr std::array<float, 10> lowerClip { -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.4f, -0.3f, -0.2f, -0.15f };
    static constexpr std::array<float, 10> upperClip { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.4f, 0.3f, 0.2f, 0.15f };

private:
    void setIntensity (float x);
    void design (double fs, float x);
    template <bool fading>
    void run (juce::AudioBuffer<float>& buffer);

    ParameterRelay<bool> enabledRelay;
    ParameterRelay<float> intensityRelay;
    float drive = 3.0f;
    const float stageGain = 2.0f;
    int clipIndex = 0;
    std::vector<MegaphoneFilter> bandFilters; // 2c low-pass, 2c + 1 high-pass of channel c
};
