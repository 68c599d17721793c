#pragma once

#include "MixBus.h"

/** One of the eight mixes besides the stream mix (headphones, chat, recording, monitor, second USB).
    Its strips' listen contributions go to the mixer's scratch buffer, which nothing hears. */
class Mix : public MixBus
{
public:
    /** scratch and inputs belong to the mixer and must outlive the bus. */
    Mix (AudioEngineParams& params, juce::AudioBuffer<float>& scratch, const InputStrips& inputs);
    ~Mix() override;

    void process (int n) override;

    LocalProperty<StereoChannelStrip::ListenSource> listenSource { StereoChannelStrip::afterLevel };
    LocalProperty<bool> backChannelFlag { false };   // every strip's busBackChannel

private:
    juce::AudioBuffer<float>* scratchBuffer;
};
