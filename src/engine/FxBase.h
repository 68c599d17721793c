#pragma once

#include "Bypassable.h"
#include "FxParameter.h"

#include "EffectProcessor.h"
#include "TailDetector.h"

#include <functional>

/** Level in dB with a -100 dB floor (gains below 10^-5). */
float gainToDecibels (float g);

/** The effect processor base: an effect processor with the click-free bypass, a parameter
    list whose entry 0 is "Bypass", and the hooks the effect chain calls around each block.

    Every processor's processBlock: (optionally flush denormals), applyPendingSettings (its relays),
    applySwitchChanges, its own preparation, then dispatch on the bypass mode. Everything reached from
    processBlock allocates nothing and takes no lock. */
class FxBase : public EffectProcessor, public Bypassable
{
public:
    explicit FxBase (juce::String displayName);

    const juce::String getName() const override { return name; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    using EffectProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    EffectParameter* getBypassParameter() const override;

    virtual void processBuffers (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output);
    /** Gives the rate to the bypass ramp (not for 0). */
    virtual void setSampleRate (double r);
    virtual void setBlockSize (int) {}
    /** Drains the processor's setting relays (audio thread, start of a block). */
    virtual void applyPendingSettings() {}

    /** How long the effect can go on sounding, or change state, after its input falls silent: the
        longest delay line or release it holds. The effect chain skips the effect after this long of
        silence in and out. */
    virtual double getTailLengthSeconds() const { return 0.5; }

    /** The parameter at index (0 is "Bypass"). */
    EffectParameter& parameter (int index) const;

    /** The effect chain's hooks around each block; none is set at construction (an empty hook is
        not called). */
    std::function<void()> onBeforeBlock, onAfterBlock, onBlockDone;

    TailDetector tail;   // the effect chain's: when running the effect would change nothing audible

protected:
    /** Appends a parameter after the ones already in the list. */
    FxParameter& addFxParameter (const juce::String& parameterName, std::function<void (float)> onChange);

    /** The common relay binding of an "enabled" switch: Bypass = 0 when on, 1 when off. */
    void followEnabled (ParameterRelay<bool>& relay);

private:
    juce::String name;
};
