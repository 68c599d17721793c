/*
 * Gives the mixer tests fixed engine parameters, synthetic stereo buffers and measures for
 * checking results. constant() fills its buffer through stereo(), while silent() clears its own so
 * that JUCE marks it as cleared. maxDifference() supports tolerance checks, whereas bitEqual()
 * demands identical samples.
 */
#pragma once

#include <engine/AudioEngineParams.h>
#include <engine/MixerChannelTypeMixora.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace mixer_test
{
constexpr double rate = 48000.0;
// 240 frames at 48 kHz last 5 ms.
constexpr int block = 240;

/** A channel type by its number. */
constexpr MixerChannelTypeMixora ch (int type) noexcept { return static_cast<MixerChannelTypeMixora> (type); }

/** Engine parameters at 48 kHz with 240-frame blocks. */
struct Params
{
    Params()
    {
        params.sampleRate.set (rate);
        params.blockSize.set (block);
    }

    AudioEngineParams params;
};

/** A stereo buffer of n samples filled by f(channel, index); not flagged silent. */
inline juce::AudioBuffer<float> stereo (int n, const std::function<float (int, int)>& f)
{
    juce::AudioBuffer<float> b (2, n);
    // setSample() drops JUCE's cleared flag, so even an f that returns only zeros yields an
    // unflagged buffer.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, f (c, i));
    return b;
}

inline juce::AudioBuffer<float> constant (float v, int n = block)
{
    return stereo (n, [v] (int, int) { return v; });
}

/** Flagged silent (and zeroed). */
inline juce::AudioBuffer<float> silent (int n = block)
{
    juce::AudioBuffer<float> b (2, n);
    // The constructor leaves the samples uninitialised; clear() both zeroes them and sets the
    // flag.
    b.clear();
    return b;
}

inline float sine (double hz, int index, float amplitude = 0.5f)
{
    // Phase comes from the absolute index, so blocks with a running index join seamlessly; 1000 Hz
    // at index 12 is a quarter period, giving the full amplitude.
    return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * index / rate);
}

/** Largest |a - b| over both channels and the shorter length. */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            d = std::max (d, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return d;
}

inline float peak (const juce::AudioBuffer<float>& b)
{
    // An empty buffer gives 0.
    float p = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            p = std::max (p, std::abs (b.getSample (c, i)));
    return p;
}

inline bool bitEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The byte count below comes from a, so equal lengths keep memcmp inside b.
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() < 2 || b.getNumChannels() < 2)
        return false;
    // Comparing bytes tells 0.0f from -0.0f; channels past the second are ignored.
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace mixer_test
