#pragma once

#include "MixerSystem.h"

#include <cstdint>
#include <memory>

namespace platform::audio
{
/** The capture volume of one sound card: its mixer's first simple element with a capture volume.
    A channel argument of 0 means the whole element (every capture channel set, the first read); n > 0
    means capture channel n - 1. Levels in dB. Holds the card's mixer open for its whole life; one thread. */
class CaptureVolume
{
public:
    /** Opens card n's mixer and takes the element; nullptr when the mixer cannot be opened or no
        element has a capture volume. */
    static std::unique_ptr<CaptureVolume> open (MixerSystem& mixers, int card);

    /** "name,index" of the element taken. */
    const juce::String& getElementId() const noexcept { return elementId; }

    bool hasHardwareVolume() const;
    /** 0 when the element has no capture channel or the card cannot say. */
    int getChannelCount() const;

    /** The range in dB and the size of one of the driver's volume steps in dB. False when the card
        fails to give either range, the raw range is empty, or the channel does not exist. */
    bool getRange (std::uint8_t channel, float& minDb, float& maxDb, float& stepDb) const;
    /** Writes the level; a value that is not finite writes nothing and fails. */
    bool setLevel (std::uint8_t channel, float dB);
    /** Takes in the changes others made first, then reads the level. */
    bool getLevel (std::uint8_t channel, float& dB);

private:
    CaptureVolume (std::unique_ptr<MixerCard> openCard, int elementIndex);

    bool hasChannel (std::uint8_t channel) const;

    std::unique_ptr<MixerCard> card;
    int element;
    juce::String elementId;

    JUCE_DECLARE_NON_COPYABLE (CaptureVolume)
};
} // namespace platform::audio
