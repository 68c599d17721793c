#pragma once

#include "MemoryInputAudioStream.h"
#include "Player.h"

/** Plays a sound held in memory, in a loop, in direct mode (the mixer pads' generated tones).
    Message thread, except the render (Player). */
class MemoryPlayer : public Player
{
public:
    MemoryPlayer();
    ~MemoryPlayer() override;

    /** The playing mirror; stops the timer once stopped. */
    void timerCallback() override;

    /** The sound; a change stops the player first, then the stream takes a copy. */
    LocalProperty<juce::AudioBuffer<float>> buffer;

private:
    MemoryInputAudioStream* const memoryStream;

    JUCE_DECLARE_NON_COPYABLE (MemoryPlayer)
};
