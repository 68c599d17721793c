/*
 * Ties the player's sound to its in-memory stream, so that a new sound first stops playback and is
 * then handed to the stream as its buffer.
 */
#include "MemoryPlayer.h"

MemoryPlayer::MemoryPlayer()
    : Player (std::make_unique<MemoryInputAudioStream>(), direct, defaultGain),
      memoryStream (static_cast<MemoryInputAudioStream*> (stream.get()))
{
    memoryStream->buffer.set (buffer.get());

    buffer.changed.connect ([this] (const juce::AudioBuffer<float>& sound)
    {
        stop();
        memoryStream->buffer.assign (sound);
    });
}

MemoryPlayer::~MemoryPlayer()
{
    stopTimer();
    pause();
}

void MemoryPlayer::timerCallback()
{
    playing = playingFlag.load();

    if (! playingFlag.load())
        stopTimer();
}
