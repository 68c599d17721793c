#pragma once

#include "GateStereoDspProcess.h"

/** Lowers other signals while a side chain is present: the gate's detector listens to the side chain
    and the output is a gain curve (1 while quiet, the range gain while active) that the input strips
    multiply by.

    The settings relays are bound but never drained: the ducker runs on the values given by
    setParameters. Its switches are delivered at the start of each processBlock (audio thread), so a
    ducking pad may switch it from the message thread while the audio thread processes. */
class StereoDucker : public GateStereoDspProcess
{
public:
    using GateStereoDspProcess::GateStereoDspProcess;

    using EffectProcessor::processBlock;

    /** Computes the gain curve from a two-channel side-chain block (audio thread). */
    void processBlock (juce::AudioBuffer<float>& sideChain, juce::MidiBuffer& midi) override;
    void setBlockSize (int n) override;
    void setBypassMode (BypassMode m) override;
    void processFull (juce::AudioBuffer<float>& sideChain) override;
    void processCrossfade (juce::AudioBuffer<float>& sideChain) override;

    /** Multiplies both channels of buffer by the curve of the last side-chain block (audio thread). */
    void applyGain (juce::AudioBuffer<float>& buffer) const;

    /** The curve of the last side-chain block. */
    const std::vector<float>& gains() const noexcept { return gainCurve; }

private:
    void computeGain (juce::AudioBuffer<float>& sideChain);
};
