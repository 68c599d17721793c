#pragma once

#include <juce_core/juce_core.h>

namespace platform::audio
{
/** One open sound-card mixer: its simple elements, by index in the card's order, and the calls made on
    them. Levels are in hundredths of a dB, as the card's driver states them; channels count from 0.
    Every call may fail (the card went away): a failure is a false result, never a guess. One thread. */
class MixerCard
{
public:
    virtual ~MixerCard() = default;

    virtual int getNumElements() const = 0;
    /** "name,index", as mixer tools address the element. */
    virtual juce::String getElementId (int element) const = 0;
    virtual bool hasCaptureVolume (int element) const = 0;
    /** Capture channels of the element; 0 when it has none or the call failed. */
    virtual int getCaptureChannelCount (int element) const = 0;
    /** The element's raw capture volume range, in the driver's own steps. */
    virtual bool getCaptureRawRange (int element, long& min, long& max) const = 0;
    /** The element's capture volume range in hundredths of a dB. */
    virtual bool getCaptureDbRange (int element, long& min, long& max) const = 0;
    virtual bool getCaptureDb (int element, int channel, long& centiDb) const = 0;
    /** Sets the channel's capture volume to the step nearest centiDb. */
    virtual bool setCaptureDb (int element, int channel, long centiDb) = 0;
    /** The element's name alone. */
    virtual juce::String getElementName (int element) const = 0;
    virtual bool hasPlaybackVolume (int element) const = 0;
    /** Playback channels of the element; 0 when it has none or the call failed. */
    virtual int getPlaybackChannelCount (int element) const = 0;
    virtual bool getPlaybackDb (int element, int channel, long& centiDb) const = 0;
    virtual bool setPlaybackDb (int element, int channel, long centiDb) = 0;
    virtual bool hasPlaybackSwitch (int element) const = 0;
    /** Turns the channel's playback switch on (sound) or off (muted). */
    virtual bool setPlaybackSwitch (int element, int channel, bool on) = 0;

    /** Takes in the changes other programs made since the last call, without waiting. */
    virtual bool handleEvents() = 0;
};
} // namespace platform::audio
