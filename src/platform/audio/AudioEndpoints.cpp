#include "AudioEndpoints.h"

namespace fs = std::filesystem;

namespace platform::audio
{
std::optional<SoundCard> findCaptureEndpoint (const SoundCardTree& cards, const juce::String& key)
{
    if (key.isEmpty())
        return std::nullopt;

    std::error_code ec;
    const auto keyNode = fs::canonical (fs::path (key.toStdString()), ec);
    if (ec)
        return std::nullopt;

    const auto usbDevice = cards.usbDeviceOf (keyNode);
    for (const auto& card : cards.listCards())
    {
        const fs::path node (card.node.toStdString());
        if (node == keyNode || (! usbDevice.empty() && SoundCardTree::isWithin (node, usbDevice)))
            return card;
    }
    return std::nullopt;
}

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
} // namespace platform::audio
