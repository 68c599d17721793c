#pragma once

#include "AudioSystem.h"
#include "CaptureVolume.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::audio
{
/** A capture endpoint held with its card's capture volume, the way the input devices follow one
    microphone: open finds and holds them and reads the range of one channel's volume; release lets
    go. Message thread. */
class HeldCaptureEndpoint
{
public:
    /** Lets go of what is held, then holds the capture endpoint that key finds and its card's
        volume, and reads channel's range into minDb, maxDb and stepDb. hasVolume tells whether the
        card has a hardware volume for channel. False when no endpoint or volume is found; when the
        card has no volume for channel (the endpoint stays held, so it is not looked for again until
        released); and when the range cannot be read (then everything is let go, so the next open
        looks again). */
    bool open (AudioSystem& system, const juce::String& key, std::uint8_t channel, bool& hasVolume, float& minDb,
               float& maxDb, float& stepDb);

    void release();

    /** The endpoint and its volume are held. */
    bool isHeld() const noexcept { return endpoint.has_value() && volume != nullptr; }

    /** The channel's level in dB through the held volume; false when none is held. */
    bool setLevel (std::uint8_t channel, float dB);
    bool getLevel (std::uint8_t channel, float& dB);

private:
    std::optional<AudioEndpointInfo> endpoint;
    std::unique_ptr<CaptureVolume> volume;
};
} // namespace platform::audio
