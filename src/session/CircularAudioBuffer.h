#pragma once

#include "AudioStream.h"

/** A ring of float samples, written by one thread and read by another without a lock: the writer
    moves only the end position, the reader only the start (both atomic), so either side's counts
    only ever understate what the other side can use. Holds at most capacity - 1 samples. Channel
    counts of the blocks may differ from the ring's (see write and read). */
class CircularAudioBuffer : public AudioStream, private juce::AbstractFifo
{
public:
    CircularAudioBuffer (int capacity, int numChannels);
    ~CircularAudioBuffer() override;

    int getFreeSpace() override;
    juce::int64 getNumReady() override;

    /** Copies min(block length, free space) samples in; a block with other channel counts is spread
        or summed at min(channels) / max(channels). */
    void write (const juce::AudioBuffer<float>& block) override;

    /** Clears the block, then copies min(ready, block length) samples out; into fewer channels at
        block channels / ring channels, into as many or more at full level. */
    void read (juce::AudioBuffer<float>& block) override;

    /** Empties the ring: the end position, then the start, go to 0. */
    void reset() override;

    int getCapacity() const noexcept { return getTotalSize(); }
    int getNumChannels() const noexcept { return samples.getNumChannels(); }

private:
    juce::AudioBuffer<float> samples;

    JUCE_DECLARE_NON_COPYABLE (CircularAudioBuffer)
};
