/*
 * Plays, seeks and loops a FileInputAudioStream, with positions and lengths counted in output
 * samples. Changed files, rate or block size stop playback before they reach the stream.
 * setPosition seeks at once while playing and otherwise leaves pendingSeek for play, which also
 * works out the fades. At the end of the files streamStarved moves position to the length, and the
 * next timerCallback sees that and loops or stops.
 */
#include "FilePlayer.h"

FilePlayer::FilePlayer (juce::TimeSliceThread& thread, juce::AudioFormatManager& formats, int renderMode, float initialGain)
    : Player (std::make_unique<FileInputAudioStream> (thread, formats, false), renderMode, initialGain),
      fileStream (static_cast<FileInputAudioStream*> (stream.get()))
{
    // The handlers below catch only later changes, so the current values are passed on here.
    fileStream->sampleRate.set (sampleRate.get());
    fileStream->blockSize.set (blockSize.get());
    fileStream->files.set (files.get());

    fileName.changed.connect ([this] (const juce::String& name) { files.assign (juce::StringArray (name)); });

    // Each of these rebuilds what the render reads: the render leaves first.
    files.changed.connect ([this] (const juce::StringArray& list)
    {
        stop();
        fileStream->files.assign (list);
    });

    sampleRate.changed.connect ([this] (double rate)
    {
        stop();
        fileStream->sampleRate.assign (rate);
    });

    blockSize.changed.connect ([this] (juce::uint64 size)
    {
        stop();
        fileStream->blockSize.assign (size);
    });
}

FilePlayer::~FilePlayer()
{
    stopTimer();
    pause();
}

juce::int64 FilePlayer::getLengthInSamples() const
{
    // A 96000 Hz file in a 48000 Hz player has a ratio of 2, so 960000 source samples last 480000
    // output samples.
    const double ratio = fileStream->getRateRatio();
    return ratio > 0.0 ? (juce::int64) ((double) fileStream->getTotalLength() / ratio) : 0;
}

float FilePlayer::getLengthInSeconds() const
{
    const double rate = sampleRate.get();
    return rate != 0.0 ? (float) ((double) getLengthInSamples() / rate) : 0.0f;
}

void FilePlayer::prepareFades()
{
    const auto length = (double) getLengthInSamples();
    const auto minimum = (juce::int64) std::ceil (sampleRate.get() * 0.01);
    const double outStartFraction = fadeOutStart == 0.0 ? 1.0 : fadeOutStart;
    const double outEndFraction = fadeOutEnd == 0.0 ? 1.0 : fadeOutEnd;

    const auto inStart = (juce::int64) (length * fadeInStart);
    const auto inEnd = std::max (inStart + minimum, (juce::int64) (length * fadeInEnd));
    const auto outEnd = (juce::int64) (length * outEndFraction);
    // At 48000 Hz the minimum is 480 samples: with a length of 480000 and both fractions 1 the
    // fade-out starts at 479520. A file shorter than the minimum starts it at 0.
    const auto outStart = std::max<juce::int64> (0, std::min ((juce::int64) (length * outStartFraction), outEnd - minimum));

    fades.fadeInStart = (juce::uint64) std::max<juce::int64> (0, inStart);
    fades.fadeInEnd = (juce::uint64) std::max<juce::int64> (0, inEnd);
    fades.fadeOutStart = (juce::uint64) outStart;
    fades.fadeOutEnd = (juce::uint64) std::max<juce::int64> (0, outEnd);
    // The inner maximum keeps the divisor at 1 or more while the sample rate is still 0.
    fades.fadeInStep = 1.0 / (double) std::max<juce::int64> (std::max<juce::int64> (1, minimum), inEnd - inStart);
    fades.fadeOutStep = 1.0 / (double) std::max<juce::int64> (std::max<juce::int64> (1, minimum), outEnd - outStart);
    fades.enabled = length != 0.0;
}

void FilePlayer::play()
{
    if (pendingSeek != -1)
    {
        fileStream->seek ((juce::uint64) pendingSeek, true);
        pendingSeek = -1;
    }

    prepareFades();
    Player::play();
}

void FilePlayer::stop()
{
    Player::stop();
    progress = 0.0f;
    pendingSeek = -1;
}

void FilePlayer::streamStarved()
{
    // Running dry earlier only means the files have more to give, so position stays.
    if (fileStream->isEndReached())
        position = (juce::uint64) getLengthInSamples();
}

void FilePlayer::refreshProgress()
{
    const auto length = getLengthInSamples();
    const auto p = (juce::int64) position.load();

    if (length <= 0)
        progress = 0.0f;
    else
        progress = p >= length ? 1.0f : (float) ((double) p / (double) length);
}

void FilePlayer::timerCallback()
{
    const auto length = getLengthInSamples();

    // Without a length this holds at once and the player stops, as there is nothing to loop.
    if ((juce::int64) position.load() >= length)
    {
        if (looping.get() && length > 0)
            setPosition ((juce::int64) ((double) length * fadeInStart));
        else
            stop();
    }

    playing = playingFlag.load();

    if (fileStream->hasReadError())
        stop();

    refreshProgress();

    // stop above may have cleared the flag after it was copied to playing, so it is looked at
    // again.
    if (! playingFlag.load())
    {
        playing = false;
        stopTimer();
    }
}

void FilePlayer::setPosition (juce::int64 p)
{
    if (p < 0 || p == (juce::int64) position.load() || p > getLengthInSamples())
        return;

    const bool wasRunning = playingFlag.load();
    pause();

    if (wasRunning)
        fileStream->seek ((juce::uint64) p, false);
    else
        pendingSeek = p;

    position = (juce::uint64) p;
    refreshProgress();

    // Raising the flag instead of calling play keeps the fades as they are.
    if (wasRunning)
        playingFlag = true;
}

void FilePlayer::setPositionNormalised (double fraction)
{
    setPosition ((juce::int64) ((double) getLengthInSamples() * fraction));
}

void FilePlayer::skipForward()
{
    // 30 s of output samples: the player's rate, whatever the file's.
    const auto length = getLengthInSamples();
    // Clamped, since setPosition ignores a target beyond the length: 10 s before the end this goes
    // to the end.
    if (length > 0)
        setPosition (std::min (length, (juce::int64) position.load() + (juce::int64) (30.0 * sampleRate.get())));
}

void FilePlayer::skipBackward()
{
    const auto length = getLengthInSamples();
    if (length > 0)
        setPosition (std::max<juce::int64> (0, (juce::int64) position.load() - (juce::int64) (15.0 * sampleRate.get())));
}
