/*
 * Keeps one flat list of endpoints for tests, which addCard fills along with a matching mixer card
 * and listEndpoints filters by direction.
 */
#include "FakeAudioSystem.h"

namespace testsupport
{
void FakeAudioSystem::addCard (int card, const juce::String& name, const juce::String& key, int captureChannels, int renderChannels)
{
    using platform::audio::DataFlow;
    if (captureChannels > 0)
        endpoints.push_back ({ card, 0, DataFlow::capture, name + ", USB Audio", key, captureChannels });
    if (renderChannels > 0)
        endpoints.push_back ({ card, 0, DataFlow::render, name + ", USB Audio", key, renderChannels });

    // A default element has a capture volume and two capture levels; both go, which leaves a
    // playback-only element.
    FakeMixerElement master;
    master.name = "Master";
    master.captureVolume = false;
    master.levels.clear();
    // A card without render channels still gets one level, because an empty list would mean no
    // playback volume at all.
    master.playbackLevels = std::vector<long> (static_cast<size_t> (std::max (renderChannels, 1)), -600);
    master.playbackSwitch = true;
    master.playbackOn = std::vector<bool> (static_cast<size_t> (std::max (renderChannels, 1)), false);
    mixers.setCard (card, { master });
}

std::vector<platform::audio::AudioEndpointInfo> FakeAudioSystem::listEndpoints (platform::audio::DataFlow flow)
{
    std::vector<platform::audio::AudioEndpointInfo> result;
    for (const auto& e : endpoints)
        if (e.flow == flow)
            result.push_back (e);
    return result;
}
} // namespace testsupport
