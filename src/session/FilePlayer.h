#pragma once

#include "FileInputAudioStream.h"
#include "Player.h"

/** Plays a list of sound files through a paced FileInputAudioStream: the recordings page's player
    (direct mode), the mixer pads' file pad and every sound pad (mixed mode). A play region of four
    fractions of the length gives fades of at least 10 ms at both ends. Message thread, except the
    render (Player). */
class FilePlayer : public Player
{
public:
    FilePlayer (juce::TimeSliceThread& thread, juce::AudioFormatManager& formats, int renderMode = direct,
                float initialGain = defaultGain);
    ~FilePlayer() override;

    /** End check (loop or stop), the playing mirror, progress; stops the timer once stopped. */
    void timerCallback() override;
    /** Applies a pending seek, prepares the fades from the region, then plays. */
    void play() override;
    /** Also resets progress and drops a pending seek. */
    void stop() override;

    /** Output samples: the stream's total length / its rate ratio. */
    juce::int64 getLengthInSamples() const;
    float getLengthInSeconds() const;

    /** Moves to p output samples (ignored when p is the position or beyond the length): while playing
        the stream seeks without flushing (what is queued plays first), otherwise on the next play. */
    void setPosition (juce::int64 p);
    void setPositionNormalised (double fraction);
    /** 30 s forward, 15 s back, in output samples. */
    void skipForward();
    void skipBackward();

    FileInputAudioStream& getStream() noexcept { return *fileStream; }
    /** The envelope of the latest play. */
    const PlayerFades& getFades() const noexcept { return fades; }

    /** One file to play; a change makes it the one-element files list (announced even when equal). */
    LocalProperty<juce::String> fileName;
    /** The files to play in sequence; a change stops the player, then reaches the stream. */
    LocalProperty<juce::StringArray> files;
    LocalProperty<bool> looping { false };
    LocalProperty<float> progress { 0.0f };   // position as a fraction of the length, 0 when stopped

    /** The play region as fractions of the length, set by the owner; a fade-out fraction of 0 counts
        as 1. Read at each play. */
    double fadeInStart = 0.0, fadeInEnd = 0.0, fadeOutStart = 1.0, fadeOutEnd = 1.0;

private:
    void streamStarved() override;
    void prepareFades();
    void refreshProgress();

    FileInputAudioStream* const fileStream;
    juce::int64 pendingSeek = -1;

    JUCE_DECLARE_NON_COPYABLE (FilePlayer)
};
