/*
 * Runs the transport that the message thread controls and the audio thread renders. Two atomic
 * flags link them: play and pause write playingFlag, a render brackets its work with
 * renderingFlag, and pause waits on both. Stop builds on pause, so it rewinds the position and the
 * stream after that wait.
 */
#include "Player.h"

#include <platform/audio/RealtimeScope.h>

Player::Player (std::unique_ptr<AudioStream> ownedStream, int renderMode, float initialGain)
    : stream (std::move (ownedStream)), mode (renderMode)
{
    // Connected before the first set, so an initialGain other than the default reaches renderGain,
    // the atomic copy the render reads.
    gain.changed.connect ([this] (float g) { renderGain = g; });
    gain.set (initialGain);

    if (mode == mixed)
    {
        // The render writes into the work buffer: resize it only once the render has left.
        blockSize.changed.connect ([this] (juce::uint64 size)
        {
            // Capped at 16777216 while still 64 bits wide, so the narrowing to int cannot
            // overflow.
            const int samples = (int) std::min<juce::uint64> (size, 1 << 24);
            // An unchanged size returns here without interrupting playback.
            if (workBuffer.getNumChannels() == 2 && workBuffer.getNumSamples() == samples)
                return;

            stop();
            workBuffer.setSize (2, samples);
        });
    }
}

Player::~Player()
{
    stopTimer();
}

void Player::waitForRenderToLeave()
{
    for (int i = 0; i < 99 && (playingFlag.load() || renderingFlag.load()); ++i)
        juce::Thread::sleep (10);
}

void Player::play()
{
    if (playingFlag.load())
        stop();

    playingFlag = true;
    startTimer (50);
    // Called once directly, so the first update does not wait 50 ms for the timer.
    timerCallback();
}

void Player::pause()
{
    playingFlag = false;
    waitForRenderToLeave();
}

void Player::stop()
{
    pause();
    position = 0;
    stream->reset();
}

void Player::renderNextBlock (juce::AudioBuffer<float>& block)
{
    const platform::audio::RealtimeScope realtime;
    // The rendering flag goes up before the transport is checked: a pause that finds it down knows no
    // render can still be inside.
    renderingFlag = true;

    if (! playingFlag.load())
    {
        renderingFlag = false;
        return;
    }

    const int n = block.getNumSamples();

    if (! AudioStream::hasReady (stream->getNumReady(), n))
    {
        streamStarved();
        renderingFlag = false;
        return;
    }

    const juce::uint64 end = position.load() + (juce::uint64) n;

    if (mode == direct)
    {
        stream->read (block);
        fades.apply (block, n, end);
    }
    else if (mode == mixed && n <= workBuffer.getNumSamples() && block.getNumChannels() <= workBuffer.getNumChannels())
    {
        // Refers to workBuffer's samples instead of allocating its own on the audio thread.
        juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), block.getNumChannels(), n);
        stream->read (work);
        fades.apply (work, n, end);
        // Applied before the mix, so what the block already holds keeps its level.
        work.applyGain (renderGain.load());

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.addFrom (ch, 0, work, ch, 0, n);
    }

    // Stored before the flag drops, so a stop that saw the render leave does not have its zero
    // overwritten.
    position = end;
    renderingFlag = false;
}
