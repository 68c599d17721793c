/*
 * Feeds small stereo test signals to an effect and compares what comes back. makeBlock and silence
 * build the input, run pushes one block through processBlock in place, and settleTo repeats that
 * with silence until a bypass fade has ended. bitIdentical then judges the result without a
 * tolerance.
 */
#pragma once

#include <engine/FxBase.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <random>

namespace effects_test
{
constexpr double rate = 48000.0;
constexpr int block = 480;

/** A stereo block filled by f(channel, index). */
inline juce::AudioBuffer<float> makeBlock (int n, const std::function<float (int, int)>& f)
{
    juce::AudioBuffer<float> b (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, f (c, i));
    return b;
}

inline juce::AudioBuffer<float> silence (int n = block)
{
    juce::AudioBuffer<float> b (2, n);
    b.clear();
    return b;
}

inline void run (EffectProcessor& p, juce::AudioBuffer<float>& b)
{
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
}

/** Runs silent blocks until the processor's bypass mode is `mode` (at most `limit` blocks). */
inline bool settleTo (FxBase& p, Bypassable::BypassMode mode, int limit = 200)
{
    // The mode is read after a block has run, so at least one silent block enters the effect's
    // history even if the mode already matched. The default limit is 200 blocks of 10 ms, 2 s of
    // audio.
    for (int i = 0; i < limit; ++i)
    {
        auto b = silence();
        run (p, b);
        if (p.audioBypassMode.load() == mode)
            return true;
    }
    return false;
}

// Compares bytes, not values: 0.0 and -0.0 count as different.
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

/** Deterministic white noise in -amplitude..amplitude. */
struct Noise
{
    // The fixed seed makes each new Noise repeat the same sequence.
    std::mt19937 engine { 29 };
    std::uniform_real_distribution<float> dist { -1.0f, 1.0f };
    float amplitude = 0.5f;
    float operator()() { return amplitude * dist (engine); }
};
} // namespace effects_test
