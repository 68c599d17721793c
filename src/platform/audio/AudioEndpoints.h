#pragma once

#include "CaptureVolume.h"
#include "SoundCardTree.h"

#include <cstdint>
#include <optional>

namespace platform::audio
{
/** The capture card of the USB device that key (a canonical sysfs node, such as the USB interface a
    HID device reports) belongs to: the first card in card order whose node is the key's node or lies
    under the key's USB device. An empty or unresolvable key finds nothing: it must never stand for
    some other device's card. */
std::optional<SoundCard> findCaptureEndpoint (const SoundCardTree& cards, const juce::String& key);

/** Whether a volume with this hardware support and channel count controls channel (0: the whole
    endpoint, n: channel n - 1): never without channels, only channel 0 with one, and with two or more
    any channel up to the count. */
bool hardwareVolumeServesChannel (bool hasHardwareVolume, int channelCount, std::uint8_t channel);

/** hardwareVolumeServesChannel for an open capture volume; false for none. */
bool endpointSupportsHardwareVolume (const CaptureVolume* volume, std::uint8_t channel);
} // namespace platform::audio
