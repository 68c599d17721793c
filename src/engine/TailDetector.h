#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/** Decides, per effect in a chain, when running the effect would change nothing audible: once its
    input has been silent and its output below -120 dB for a whole tail length, the effect is skipped
    (its silent input passes) until the input sounds again. A setting delivered to any effect in the
    meantime (the relays' store count moves) restarts the count, so ramps a setting starts run out
    while the effect still processes. Audio thread only, except `relayStores`. */
class TailDetector
{
public:
    /** Levels at or below this (-120 dB) count as silence. */
    static constexpr float threshold = 1.0e-6f;

    /** Sets the tail length and forgets the count (message thread, while the chain is prepared). An
        infinite tail never skips. */
    void prepare (double sampleRate, double tailSeconds) noexcept;

    /** True when the first n samples of both channels (or all of a cleared buffer) are silence. */
    static bool isSilent (const juce::AudioBuffer<float>& buffer, int n) noexcept;

    /** Before a block: true when the effect may be skipped for it. inputSilent is isSilent of its input. */
    bool shouldSkip (bool inputSilent) noexcept;

    /** After the effect ran on a block of n samples with the given input silence: follows its output. */
    void follow (bool inputSilent, const juce::AudioBuffer<float>& output, int n) noexcept;

    /** Samples of silence in and out so far, up to the tail length. */
    std::int64_t silentSamples() const noexcept { return quiet; }
    /** The tail length in samples (0: never skips). */
    std::int64_t tailLength() const noexcept { return tailSamples; }

    /** Counts every setting stored for the audio thread (any thread; relaxed). */
    static std::atomic<std::uint32_t>& relayStores() noexcept;

private:
    std::int64_t tailSamples = 0;   // 0 until prepared: never skips
    std::int64_t quiet = 0;
    std::uint32_t storesSeen = 0;
    std::uint32_t storesBefore = 0;
};
