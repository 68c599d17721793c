#pragma once

#include "AudioSystem.h"
#include "CaptureVolume.h"

#include <cstdint>
#include <optional>

namespace platform::audio
{
/** The first endpoint of that flow whose card belongs to the device that key names: the card's node is
    the key's node, or lies under the key's USB device. Keys are canonical sysfs paths (what the HID
    registry reports as a device's USB interface, what the device lists store). An empty key finds
    nothing: it must never stand for some other device's card. */
std::optional<AudioEndpointInfo> findEndpointByName (AudioSystem& system, DataFlow flow, const juce::String& key);
std::optional<AudioEndpointInfo> findRenderEndpoint (AudioSystem& system, const juce::String& key);
std::optional<AudioEndpointInfo> findCaptureEndpoint (AudioSystem& system, const juce::String& key);

/** The key of the device behind the endpoint. */
juce::String endpointDeviceInstanceId (const AudioEndpointInfo& endpoint);
juce::String endpointFriendlyName (const AudioEndpointInfo& endpoint);
int getEndpointChannelCount (const AudioEndpointInfo& endpoint);
/** The channel count of the endpoint the key finds; 0 when none. */
int endpointChannelCountByKey (AudioSystem& system, const juce::String& key, bool capture);

/** The playback volume of the render endpoint for the key, in dB. */
bool getEndpointVolume (AudioSystem& system, const juce::String& key, float& level);
bool setEndpointVolume (AudioSystem& system, const juce::String& key, float level);
/** Clears the playback mute of the render endpoint for the key. */
bool unmuteEndpoint (AudioSystem& system, const juce::String& key);

/** Whether a capture endpoint has exactly this key. */
bool captureEndpointExists (AudioSystem& system, const juce::String& key);

/** Whether a volume with this hardware support and channel count controls channel (0: the whole
    endpoint, n: channel n - 1): never without channels, only channel 0 with one, and with two or more
    any channel up to the count. */
bool hardwareVolumeServesChannel (bool hasHardwareVolume, int channelCount, std::uint8_t channel);
/** hardwareVolumeServesChannel for an open capture volume; false for none. */
bool endpointSupportsHardwareVolume (const CaptureVolume* volume, std::uint8_t channel);

/** The roles a default endpoint is chosen for. */
enum class EndpointRole
{
    console = 0,
    multimedia = 1,
    communications = 2
};

/** What a default-endpoint request came to. */
enum class DefaultEndpointResult
{
    done,
    noEndpoint,  // a null or empty endpoint id
    unsupported  // the audio system keeps no default endpoints this program can set
};

/** Makes the endpoint the default for the role. Plain ALSA has no such setting: unsupported. */
DefaultEndpointResult setDefaultEndpoint (const juce::String& endpointId, EndpointRole role);
DefaultEndpointResult setDefaultEndpointForDevice (const AudioEndpointInfo& endpoint, EndpointRole role);
/** The default endpoint of the flow for the role; none where the audio system keeps none. */
std::optional<AudioEndpointInfo> getDefaultEndpoint (AudioSystem& system, DataFlow flow, EndpointRole role);
} // namespace platform::audio
