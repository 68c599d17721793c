/*
 * Finds the endpoint that belongs to a device key and answers questions about it or changes its
 * playback volume. Lookups go through findEndpointByName, which lists the endpoints afresh on each
 * call, so no result outlives a change of hardware. The volume functions open the card's mixer for
 * one operation and let it go again. captureEndpointExists differs by accepting only an equal key,
 * and the default-endpoint functions touch no device.
 */
#include "AudioEndpoints.h"

#include "RenderVolume.h"
#include "SoundCardTree.h"

namespace platform::audio
{
std::optional<AudioEndpointInfo> findEndpointByName (AudioSystem& system, DataFlow flow, const juce::String& key)
{
    if (key.isEmpty())
        return std::nullopt;

    // Asked once, before the loop, as it depends only on the key; it is empty when the key lies on
    // no USB device, and then only an equal key matches.
    const auto usbDevice = system.usbDeviceOf (key);
    for (const auto& endpoint : system.listEndpoints (flow))
    {
        if (endpoint.key == key)
            return endpoint;
        // A device's card and its other functions can sit on different interfaces of one USB
        // device, so their nodes differ but share this parent. Both tests run on each endpoint in
        // turn, so the first endpoint passing either one wins.
        if (usbDevice.isNotEmpty()
            && SoundCardTree::isWithin (std::filesystem::path (endpoint.key.toStdString()), std::filesystem::path (usbDevice.toStdString())))
            return endpoint;
    }
    return std::nullopt;
}

std::optional<AudioEndpointInfo> findRenderEndpoint (AudioSystem& system, const juce::String& key)
{
    return findEndpointByName (system, DataFlow::render, key);
}

std::optional<AudioEndpointInfo> findCaptureEndpoint (AudioSystem& system, const juce::String& key)
{
    return findEndpointByName (system, DataFlow::capture, key);
}

juce::String endpointDeviceInstanceId (const AudioEndpointInfo& endpoint) { return endpoint.key; }
juce::String endpointFriendlyName (const AudioEndpointInfo& endpoint) { return endpoint.name; }
int getEndpointChannelCount (const AudioEndpointInfo& endpoint) { return endpoint.channels; }

int endpointChannelCountByKey (AudioSystem& system, const juce::String& key, bool capture)
{
    const auto endpoint = findEndpointByName (system, capture ? DataFlow::capture : DataFlow::render, key);
    return endpoint ? getEndpointChannelCount (*endpoint) : 0;
}

namespace
{
// Null when no endpoint matches or the volume cannot be opened; the callers turn both into false.
// The caller owns the result for the length of its call.
std::unique_ptr<RenderVolume> renderVolumeFor (AudioSystem& system, const juce::String& key)
{
    const auto endpoint = findRenderEndpoint (system, key);
    return endpoint ? RenderVolume::open (system.getMixers(), endpoint->card) : nullptr;
}
} // namespace

bool getEndpointVolume (AudioSystem& system, const juce::String& key, float& level)
{
    auto volume = renderVolumeFor (system, key);
    return volume != nullptr && volume->getLevel (level);
}

bool setEndpointVolume (AudioSystem& system, const juce::String& key, float level)
{
    auto volume = renderVolumeFor (system, key);
    return volume != nullptr && volume->setLevel (level);
}

bool unmuteEndpoint (AudioSystem& system, const juce::String& key)
{
    auto volume = renderVolumeFor (system, key);
    return volume != nullptr && volume->unmute();
}

bool captureEndpointExists (AudioSystem& system, const juce::String& key)
{
    if (key.isEmpty())
        return false;
    for (const auto& endpoint : system.listEndpoints (DataFlow::capture))
        if (endpoint.key == key)
            return true;
    return false;
}

// With a count of 2, channels 0, 1 and 2 are served and 3 is not. With a count of 1 only channel 0
// is, so channel 1 is refused although it would name the sole channel.
bool hardwareVolumeServesChannel (bool hasHardwareVolume, int channelCount, std::uint8_t channel)
{
    if (! hasHardwareVolume || channelCount <= 0)
        return false;
    if (channelCount == 1)
        return channel == 0;
    return channelCount >= channel;
}

bool endpointSupportsHardwareVolume (const CaptureVolume* volume, std::uint8_t channel)
{
    return volume != nullptr && hardwareVolumeServesChannel (volume->hasHardwareVolume(), volume->getChannelCount(), channel);
}

DefaultEndpointResult setDefaultEndpoint (const juce::String& endpointId, EndpointRole)
{
    // The role has no influence: an empty id is told apart from a real one, and nothing is changed
    // in either case.
    return endpointId.isEmpty() ? DefaultEndpointResult::noEndpoint : DefaultEndpointResult::unsupported;
}

DefaultEndpointResult setDefaultEndpointForDevice (const AudioEndpointInfo& endpoint, EndpointRole role)
{
    return setDefaultEndpoint (endpoint.key, role);
}

std::optional<AudioEndpointInfo> getDefaultEndpoint (AudioSystem&, DataFlow, EndpointRole)
{
    return std::nullopt;
}
} // namespace platform::audio
