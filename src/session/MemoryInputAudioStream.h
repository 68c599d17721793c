#pragma once

#include "AudioStream.h"

#include <sync/AudioBufferPropertyEquality.h>

#include <atomic>

/** Plays a sound held in memory, in a loop: the consumer copies from the buffer at the read position.
    buffer changes on the message thread only while the player is stopped. */
class MemoryInputAudioStream : public AudioStream
{
public:
    MemoryInputAudioStream() = default;
    ~MemoryInputAudioStream() override = default;

    int getFreeSpace() override { return 0; }
    void write (const juce::AudioBuffer<float>&) override {}

    /** -1 (endless) while looping, else the samples left. */
    juce::int64 getNumReady() override;

    /** Copies from the read position, every block channel from the sound's channel of the same index
        or its last one; wraps to the start while looping; silence for an empty sound. */
    void read (juce::AudioBuffer<float>& block) override;

    void reset() override { position = 0; }

    LocalProperty<juce::AudioBuffer<float>> buffer;

    /** Set at construction; nothing clears it. */
    const bool looping = true;

private:
    std::atomic<int> position { 0 };   // audio thread; reset on the message thread while stopped

    JUCE_DECLARE_NON_COPYABLE (MemoryInputAudioStream)
};
