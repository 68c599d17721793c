#pragma once

#include "FakeMixerSystem.h"

#include <platform/audio/AudioSystem.h>

#include <vector>

namespace testsupport
{
/** Sound cards that tests list by hand: each card one capture and one render endpoint (either may
    be left out by a channel count of 0) under a key of its own, a "Master" playback element at -6 dB
    on its mixer. */
class FakeAudioSystem final : public platform::audio::AudioSystem
{
public:
    /** Adds card number card (0, 1, ...) with the given name, key and channel counts. */
    void addCard (int card, const juce::String& name, const juce::String& key, int captureChannels, int renderChannels);

    std::vector<platform::audio::AudioEndpointInfo> listEndpoints (platform::audio::DataFlow flow) override;
    juce::String usbDeviceOf (const juce::String&) override { return {}; }
    platform::audio::MixerSystem& getMixers() override { return mixers; }

    FakeMixerSystem mixers;
    std::vector<platform::audio::AudioEndpointInfo> endpoints;
};
} // namespace testsupport
