#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Carries blocks of float audio between a producer and a consumer on different threads: players read
    input streams on the audio thread while a background thread fills them; the recorder and the
    exporter write output streams that a background thread drains. Owners hold a stream through a
    pointer to this interface. */
class AudioStream
{
public:
    virtual ~AudioStream() = default;

    /** Samples per channel that write takes now (0 for input streams). */
    virtual int getFreeSpace() = 0;

    /** Queues the block's samples (input streams ignore it). */
    virtual void write (const juce::AudioBuffer<float>& block) = 0;

    /** Samples per channel that read can deliver now; -1 means endless (0 for output streams). */
    virtual juce::int64 getNumReady() = 0;

    /** Fills the whole block; what the stream cannot deliver is silence (output streams leave it). */
    virtual void read (juce::AudioBuffer<float>& block) = 0;

    /** Input streams: drop buffered audio and return to the start. Output streams: finish the file. */
    virtual void reset() = 0;

    /** Whether a consumer needing n samples finds them ready, an endless stream always counting. */
    static bool hasReady (juce::int64 ready, juce::int64 n) noexcept { return ready < 0 || ready >= n; }
};
