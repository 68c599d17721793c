#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** A player's fade envelope in output sample positions: a linear fade-in, a linear fade-out, and
    silence from the fade-out's end on. The message thread stores the members (each atomically) when
    a player prepares to play; the audio thread applies them to each rendered block. */
struct PlayerFades
{
    std::atomic<juce::uint64> fadeInStart { 0 };
    std::atomic<juce::uint64> fadeInEnd { 0 };
    std::atomic<juce::uint64> fadeOutStart { 0 };
    std::atomic<juce::uint64> fadeOutEnd { 0 };
    std::atomic<double> fadeInStep { 0.0 };    // gain change per sample
    std::atomic<double> fadeOutStep { 0.0 };
    std::atomic<bool> enabled { false };

    /** Shapes the first numSamples of block, which end at output position positionEnd. Allocates
        nothing and touches only the fade spans and the silenced tail. */
    void apply (juce::AudioBuffer<float>& block, int numSamples, juce::uint64 positionEnd) const noexcept;
};
