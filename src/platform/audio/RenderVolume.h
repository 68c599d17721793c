#pragma once

#include "MixerSystem.h"

#include <memory>

namespace platform::audio
{
/** The playback volume and mute of one sound card: its mixer's "Master" element, or else the first
    element with a playback volume. Levels in dB; reads take in the changes others made first. Holds the
    card's mixer open for its whole life; one thread. */
class RenderVolume
{
public:
    /** nullptr when the mixer cannot be opened or no element has a playback volume. */
    static std::unique_ptr<RenderVolume> open (MixerSystem& mixers, int card);

    /** The first channel's level. */
    bool getLevel (float& dB);
    /** Sets every playback channel; a value that is not finite writes nothing and fails. */
    bool setLevel (float dB);
    /** Turns every playback switch on; an element without a switch cannot be muted. */
    bool unmute();

private:
    RenderVolume (std::unique_ptr<MixerCard> openCard, int elementIndex);

    std::unique_ptr<MixerCard> card;
    int element;

    JUCE_DECLARE_NON_COPYABLE (RenderVolume)
};
} // namespace platform::audio
