/*
 * Ties a player's transport to a read-ahead stream for one file. A new rate, block size or reader
 * stops playback before the stream rebuilds, and the timer callback publishes the position and the
 * end of playback.
 */
#include "AudioFormatReaderPlayer.h"

AudioFormatReaderPlayer::AudioFormatReaderPlayer (juce::TimeSliceThread& thread)
    : Player (std::make_unique<AudioFormatReaderStream> (thread), direct, defaultGain),
      readerStream (static_cast<AudioFormatReaderStream*> (stream.get()))
{
    readerStream->sampleRate.set (sampleRate.get());
    readerStream->blockSize.set (blockSize.get());

    // Each rebuilds the ring the render reads: the render leaves first.
    sampleRate.changed.connect ([this] (double rate)
    {
        stop();
        readerStream->sampleRate.assign (rate);
    });

    blockSize.changed.connect ([this] (juce::uint64 size)
    {
        stop();
        readerStream->blockSize.assign (size);
    });
}

AudioFormatReaderPlayer::~AudioFormatReaderPlayer()
{
    stopTimer();
    pause();
}

void AudioFormatReaderPlayer::setReader (std::unique_ptr<juce::AudioFormatReader> reader)
{
    stop();
    readerStream->setReader (std::move (reader));
}

void AudioFormatReaderPlayer::timerCallback()
{
    const auto length = readerStream->getLengthInSamples();

    if ((juce::int64) position.load() >= length)
        stop();

    playing = playingFlag.load();
    // A length of 0 (no reader) has already led to stop() above; the test here avoids dividing by
    // it. Position 24000 of 48000 gives 0.5.
    progress = length > 0 ? (float) std::min (1.0, (double) position.load() / (double) length) : 0.0f;

    if (! playingFlag.load())
        stopTimer();
}
