#include "MultiTrackRecorder.h"

MultiTrackRecorder::MultiTrackRecorder (int numTracks)
{
    for (int i = 0; i < numTracks; ++i)
        tracks.push_back (std::make_unique<Track>());
}

void MultiTrackRecorder::processBlock (const juce::AudioBuffer<float>& block) noexcept
{
    const int channels = block.getNumChannels();
    const int n = block.getNumSamples();
    for (int c = 0; c < std::min (channels, maxChannels); ++c)
        lastFirstSamples[static_cast<size_t> (c)].store (n > 0 ? block.getReadPointer (c)[0] : 0.0f);
    lastNumChannels.store (channels);
    lastNumSamples.store (n);
    blocksSeen.fetch_add (1);
}
