#include "MixBus.h"

#include "InputChannelStrip.h"
#include "StereoBufferSize.h"

MixBus::~MixBus()
{
    // The subscription goes before the strips, the strips before the buffers.
    blockConnection.disconnect();
    renderOrder.clear();
    strips.clear();
}

void MixBus::prepare (std::uint64_t n)
{
    sizeStereoBuffer (bus, n);
}

void MixBus::makeStrips (AudioEngineParams& params, const InputStrips& inputs,
                         LocalProperty<StereoChannelStrip::ListenSource>& listenSource,
                         LocalProperty<bool>& backChannelFlag)
{
    for (const auto& [type, input] : inputs)
        strips[type] = std::make_unique<StereoChannelStrip> (params, listenSource, backChannelFlag,
                                                             stripKindForChannel (type), *input);

    for (const auto& entry : strips)
    {
        sources.push_back (&entry.second->outputBuffer);
        renderOrder.push_back (entry.second.get());
    }
}

void MixBus::sumInto (const std::vector<juce::AudioBuffer<float>*>& sourceList, juce::AudioBuffer<float>& target,
                      int n) noexcept
{
    target.clear();
    if (n <= 0 || target.getNumChannels() < 2)
        return;

    n = std::min (n, target.getNumSamples());

    // A channel at a time, so each pass streams one channel of every source. addFrom copies into a
    // target still flagged silent and adds otherwise; the second channel of a target that the first
    // unflagged was cleared, so adding into it gives the same result.
    for (int c = 0; c < 2; ++c)
        for (const auto* s : sourceList)
            if (! s->hasBeenCleared() && s->getNumChannels() >= 2)
                target.addFrom (c, 0, *s, c, 0, std::min (n, s->getNumSamples()));
}

void MixBus::sumSources (int n) noexcept
{
    sumInto (sources, bus, n);
}

StereoChannelStrip* MixBus::getStrip (MixerChannelTypeMixora channelType) const
{
    const auto it = strips.find (channelType);
    return it == strips.end() ? nullptr : it->second.get();
}

int MixBus::stripKindForChannel (MixerChannelTypeMixora channelType) noexcept
{
    if (channelType == MixerChannelTypeMixora::mic1)
        return 1;
    if (channelType == MixerChannelTypeMixora::system || channelType == MixerChannelTypeMixora::chat)
        return 2;
    return 0;
}
