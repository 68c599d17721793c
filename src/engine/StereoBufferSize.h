#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** Gives buffer two channels of n samples unless it has that shape already. New storage starts
    silent (zeroed and flagged), so a stage that skips silent sources skips it until it is written.
    Message thread only: it may allocate. */
inline void sizeStereoBuffer (juce::AudioBuffer<float>& buffer, std::uint64_t n)
{
    if (buffer.getNumChannels() == 2 && buffer.getNumSamples() == (int) n)
        return;

    buffer.setSize (2, (int) n);
    buffer.clear();
}
