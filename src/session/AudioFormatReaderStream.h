#pragma once

#include "AudioStream.h"
#include "CircularAudioBuffer.h"

#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

/** Plays one decoded file given as a reader: a time-slice thread reads ahead a chunk (half the ring)
    at a time, converts it to the stream's rate and writes it into a ring that the consumer (the audio
    thread) reads without a lock. The message thread sets the reader, sampleRate and blockSize (each
    rebuilds the ring: only while no consumer reads) and calls reset. Locks: the reader lock, then the
    ring lock. */
class AudioFormatReaderStream : public AudioStream, private juce::TimeSliceClient
{
public:
    explicit AudioFormatReaderStream (juce::TimeSliceThread& thread);
    ~AudioFormatReaderStream() override;

    int getFreeSpace() override { return 0; }
    void write (const juce::AudioBuffer<float>&) override {}
    juce::int64 getNumReady() override;
    void read (juce::AudioBuffer<float>& block) override;

    /** Rewinds to the start of the file and empties the ring. */
    void reset() override;

    /** Takes the reader (none: nothing to play) and rebuilds the ring. */
    void setReader (std::unique_ptr<juce::AudioFormatReader> reader);

    LocalProperty<double> sampleRate { 0.0 };
    LocalProperty<juce::uint64> blockSize { 0 };

    /** The file's length in output samples (0 without a reader). Any thread. */
    juce::int64 getLengthInSamples() const noexcept { return outputLength.load(); }

private:
    void prepare();
    int useTimeSlice() override;

    juce::TimeSliceThread& thread;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<CircularAudioBuffer> ring;   // replaced under both locks while no consumer reads
    juce::CriticalSection ringLock;
    juce::AudioBuffer<float> staging;             // source samples of one chunk
    juce::CriticalSection readerLock;
    std::vector<juce::LagrangeInterpolator> interpolators;   // only while the rates differ
    juce::AudioBuffer<float> scratch;             // one converted chunk

    juce::int64 readPosition = 0;                 // source samples; under the reader lock
    bool chunkPending = false;                    // staged (and converted) but not yet in the ring
    std::atomic<int> blockMilliseconds { 0 };
    std::atomic<juce::int64> outputLength { 0 };

    JUCE_DECLARE_NON_COPYABLE (AudioFormatReaderStream)
};
