#pragma once

#include "MixerTestSupport.h"

#include <engine/InputChannelStrip.h>
#include <engine/MixBus.h>
#include <engine/StereoDucker.h>

#include <initializer_list>

namespace mixer_test
{
/** What the mixer gives its input strips and buses, with stereo input strips for the given channel
    types reading capture channels 2t and 2t + 1 (26 and 27 for the sound pads). By default capture
    channel c holds a sine of (300 + 25 c) Hz. */
struct MixerRig : Params
{
    explicit MixerRig (std::initializer_list<int> types)
    {
        silenceBuffer.clear();
        for (int i = 0; i < block; ++i)
            envelope.setSample (0, i, 1.0f);

        for (int t : types)
        {
            auto strip = std::make_unique<InputChannelStrip> (params, silenceBuffer, excludeHostRelay, envelope, ducker);
            const int first = t == 16 ? 26 : 2 * t;
            strip->firstChannel.set ((InputSourceSlotMixora) first);
            strip->secondChannel.set ((InputSourceSlotMixora) (first + 1));
            inputs[ch (t)] = std::move (strip);
        }
    }

    /** Fills the capture channels for the next block from `signal` and runs every input strip. */
    void processInputs()
    {
        for (int c = 0; c < capture.getNumChannels(); ++c)
            for (int i = 0; i < block; ++i)
                capture.setSample (c, i, signal (c, position + i));
        position += block;

        for (auto& entry : inputs)
            entry.second->process (capture, block);
    }

    InputChannelStrip& input (int type) { return *inputs.at (ch (type)); }

    juce::AudioBuffer<float> silenceBuffer { 2, block };
    juce::AudioBuffer<float> scratchBuffer { 2, block };
    juce::AudioBuffer<float> envelope { 1, block };
    juce::AudioBuffer<float> capture { 28, block };
    LocalProperty<bool> fadeExcludeHost { false };
    ParameterRelay<bool> excludeHostRelay { fadeExcludeHost };
    LocalProperty<bool> playbackMode { false };
    LocalProperty<bool> padsBackChannel { false };
    GateSettings duckerSettings;
    StereoDucker ducker { duckerSettings };
    MixBus::InputStrips inputs;
    /** Capture channel c at sample index i. */
    std::function<float (int, int)> signal = [] (int c, int i) { return sine (300.0 + 25.0 * c, i, 0.1f); };
    int position = 0;
};
} // namespace mixer_test
