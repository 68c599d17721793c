#pragma once

#include "BiquadState.h"
#include "FxBase.h"

#include <memory>
#include <vector>

/** The filter processor of the effects: a cascade of biquad bands per channel whose coefficients its
    owner designs. Bypassing swaps every band to the identity at once; the crossfading mode only times
    the switch. */
class EqBase : public FxBase
{
public:
    explicit EqBase (int channels);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void updateBypass() override;
    void processFull (juce::AudioBuffer<float>& buffer) override;
    void processCrossfade (juce::AudioBuffer<float>& buffer) override;

    /** The state of channel c and band b. */
    BiquadState& state (int channel, int band = 0) { return *states[(size_t) channel * bandCount + (size_t) band]; }
    EqBand& band (int b = 0) { return *bands[(size_t) b]; }

    std::uint64_t bandCount = 1;
    std::vector<std::unique_ptr<EqBand>> bands;
    std::vector<std::unique_ptr<BiquadState>> states; // channel-major
    LocalProperty<bool> bandsBypassed { true };

private:
    void filter (juce::AudioBuffer<float>& buffer);
};
