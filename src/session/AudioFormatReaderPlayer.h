#pragma once

#include "AudioFormatReaderStream.h"
#include "Player.h"

/** Plays one file given as a reader through an AudioFormatReaderStream, in direct mode. Message
    thread, except the render (Player). */
class AudioFormatReaderPlayer : public Player
{
public:
    explicit AudioFormatReaderPlayer (juce::TimeSliceThread& thread);
    ~AudioFormatReaderPlayer() override;

    /** The playing mirror and progress; stops at the end of the file and stops the timer once stopped. */
    void timerCallback() override;

    /** Stops the player first, then hands the reader to the stream. */
    void setReader (std::unique_ptr<juce::AudioFormatReader> reader);

    AudioFormatReaderStream& getStream() noexcept { return *readerStream; }

    LocalProperty<float> progress { 0.0f };   // position as a fraction of the stream's length

private:
    AudioFormatReaderStream* const readerStream;

    JUCE_DECLARE_NON_COPYABLE (AudioFormatReaderPlayer)
};
