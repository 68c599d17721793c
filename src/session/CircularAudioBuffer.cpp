/*
 * Passes float blocks from a writer to a reader through a fixed ring. The base fifo hands out each
 * region as up to two pieces, the second used when the region wraps past the end. Both directions
 * mix channels through the same pair walk, then move their position to publish the result.
 */
#include "CircularAudioBuffer.h"

namespace
{
/** Walks source and destination channels together, each stopping at its last, until both are at
    their last; every pair adds the source channel into the destination channel at gain. */
template <typename AddPair>
void forEachChannelPair (int destChannels, int sourceChannels, AddPair&& addPair)
{
    if (destChannels <= 0 || sourceChannels <= 0)
        return;

    // With 2 destination and 4 source channels the pairs are (0,0), (1,1), (1,2), (1,3): the
    // shorter side repeats its last channel.
    for (int d = 0, s = 0;;)
    {
        addPair (d, s);

        if (d == destChannels - 1 && s == sourceChannels - 1)
            return;

        d = std::min (d + 1, destChannels - 1);
        s = std::min (s + 1, sourceChannels - 1);
    }
}
} // namespace

CircularAudioBuffer::CircularAudioBuffer (int capacity, int numChannels)
    : juce::AbstractFifo (std::max (1, capacity)),
      samples (std::max (1, numChannels), std::max (1, capacity))
{
    samples.clear();
}

CircularAudioBuffer::~CircularAudioBuffer() = default;

int CircularAudioBuffer::getFreeSpace() { return juce::AbstractFifo::getFreeSpace(); }

juce::int64 CircularAudioBuffer::getNumReady() { return juce::AbstractFifo::getNumReady(); }

void CircularAudioBuffer::write (const juce::AudioBuffer<float>& block)
{
    const int n = std::min (block.getNumSamples(), getFreeSpace());
    if (n <= 0)
        return;

    int start1, size1, start2, size2;
    prepareToWrite (n, start1, size1, start2, size2);

    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
    {
        // The mix below adds, so old samples must go first; a silent block still takes up its
        // length as silence.
        samples.clear (ch, start1, size1);
        if (size2 > 0)
            samples.clear (ch, start2, size2);
    }

    const int ringChannels = samples.getNumChannels(), blockChannels = block.getNumChannels();
    // A mono block into a stereo ring gets 1/2 on both channels; a block without channels gets 0
    // and skips the mix.
    const float gain = (float) std::min (ringChannels, blockChannels) / (float) std::max (ringChannels, blockChannels);

    if (gain != 0.0f && ! block.hasBeenCleared())
    {
        forEachChannelPair (ringChannels, blockChannels, [&] (int d, int s)
        {
            samples.addFrom (d, start1, block, s, 0, size1, gain);
            if (size2 > 0)
                samples.addFrom (d, start2, block, s, size1, size2, gain);
        });
    }

    // Comes after the samples are in place, because this makes them visible to the reader.
    finishedWrite (size1 + size2);
}

void CircularAudioBuffer::read (juce::AudioBuffer<float>& block)
{
    block.clear();

    const int n = std::min (block.getNumSamples(), juce::AbstractFifo::getNumReady());
    if (n <= 0)
        return;

    int start1, size1, start2, size2;
    prepareToRead (n, start1, size1, start2, size2);

    const int ringChannels = samples.getNumChannels(), blockChannels = block.getNumChannels();
    // A stereo ring read into one channel adds both at 0.5; a mono ring read into two copies at 1.
    const float gain = blockChannels < ringChannels ? (float) blockChannels / (float) ringChannels : 1.0f;

    forEachChannelPair (blockChannels, ringChannels, [&] (int d, int s)
    {
        block.addFrom (d, 0, samples, s, start1, size1, gain);
        if (size2 > 0)
            block.addFrom (d, size1, samples, s, start2, size2, gain);
    });

    finishedRead (size1 + size2);
}

void CircularAudioBuffer::reset()
{
    // Only the positions go back; old samples stay until write clears their slots.
    juce::AbstractFifo::reset();
}
