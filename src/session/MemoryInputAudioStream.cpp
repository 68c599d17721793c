/*
 * Serves blocks from a sound in memory, copying it in runs from an atomic read position that is
 * stored again once the block is filled.
 */
#include "MemoryInputAudioStream.h"

juce::int64 MemoryInputAudioStream::getNumReady()
{
    if (looping)
        return -1;

    return std::max (0, buffer.get().getNumSamples() - position.load());
}

void MemoryInputAudioStream::read (juce::AudioBuffer<float>& block)
{
    const auto& sound = buffer.get();
    const int size = sound.getNumSamples(), soundChannels = sound.getNumChannels();
    const int needed = block.getNumSamples();

    if (size == 0 || soundChannels == 0)
    {
        block.clear();
        return;
    }

    int p = juce::jlimit (0, size, position.load());
    int filled = 0;

    // Each pass copies up to the end of the sound or of the block. With 48 samples, position 40
    // and a looping block of 20, the runs are 8 and 12 and the position ends at 12.
    while (filled < needed && p < size)
    {
        const int k = std::min (size - p, needed - filled);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, filled, sound, std::min (ch, soundChannels - 1), p, k);

        filled += k;
        p += k;

        if (p == size && looping)
            p = 0;
    }

    if (filled < needed)
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.clear (ch, filled, needed - filled);

    position = looping ? p % size : p;
}
