/*
 * Keeps one capture endpoint and its open volume between calls, so that levels can be set and read
 * without a new lookup. open replaces whatever was held; until it succeeds in opening a volume,
 * and after release, setLevel and getLevel return false.
 */
#include "HeldCaptureEndpoint.h"

#include "AudioEndpoints.h"

namespace platform::audio
{
bool HeldCaptureEndpoint::open (AudioSystem& system, const juce::String& key, std::uint8_t channel, bool& hasVolume,
                                float& minDb, float& maxDb, float& stepDb)
{
    hasVolume = false;
    release();

    endpoint = findCaptureEndpoint (system, key);
    if (! endpoint)
        return false;

    volume = CaptureVolume::open (system.getMixers(), endpoint->card);
    if (volume == nullptr)
        return false;

    // Tells a missing hardware volume from other failures: hasVolume stays true if only the range
    // below cannot be read.
    hasVolume = endpointSupportsHardwareVolume (volume.get(), channel);
    if (! hasVolume)
        return false;

    if (! volume->getRange (channel, minDb, maxDb, stepDb))
    {
        // Without a range nothing stays held, so later level calls fail too.
        release();
        return false;
    }
    return true;
}

void HeldCaptureEndpoint::release()
{
    volume.reset();
    endpoint.reset();
}

bool HeldCaptureEndpoint::setLevel (std::uint8_t channel, float dB)
{
    return volume != nullptr && volume->setLevel (channel, dB);
}

bool HeldCaptureEndpoint::getLevel (std::uint8_t channel, float& dB)
{
    return volume != nullptr && volume->getLevel (channel, dB);
}
} // namespace platform::audio
