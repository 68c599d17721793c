#pragma once

#include "AudioStream.h"
#include "CircularAudioBuffer.h"

#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

/** Plays a list of sound files one after the other: a time-slice thread reads ahead a chunk (half
    the ring) at a time, converts it to the stream's sample rate and writes it into a ring that the
    consumer (the audio thread) reads without a lock.

    The message thread sets files, sampleRate and blockSize (each rebuilds the readers or the ring:
    only while no consumer reads; the players stop first) and calls seek and reset. Locks: the read
    lock guards the readers and the reading state, the ring lock the ring; taken in that order. */
class FileInputAudioStream : public AudioStream, private juce::TimeSliceClient
{
public:
    /** unpaced: read ahead without waiting between slices (exports). */
    FileInputAudioStream (juce::TimeSliceThread& thread, juce::AudioFormatManager& formats, bool unpaced);
    ~FileInputAudioStream() override;

    int getFreeSpace() override { return 0; }
    void write (const juce::AudioBuffer<float>&) override {}
    juce::int64 getNumReady() override;
    void read (juce::AudioBuffer<float>& block) override;

    /** Rewinds to the start and empties the ring; re-opens the files after a read error. */
    void reset() override;

    /** Moves reading to an output sample position; flush also empties the ring so the new position is
        heard next, otherwise what is queued plays first. */
    void seek (juce::uint64 outputPosition, bool flush);

    LocalProperty<juce::StringArray> files;
    LocalProperty<double> sampleRate { 0.0 };
    LocalProperty<juce::uint64> blockSize { 0 };

    /** Source samples of all files together; the source position read so far. Any thread. */
    juce::int64 getTotalLength() const noexcept { return totalLength.load(); }
    juce::int64 getReadPosition() const noexcept { return readPosition.load(); }
    /** First file's rate / sampleRate (1 until a file is open). Any thread. */
    double getRateRatio() const noexcept { return rateRatio.load(); }
    /** The last chunk of the last file has entered the ring. Any thread. */
    bool isEndReached() const noexcept { return endReached.load(); }
    /** A read failed; the stream left its thread until the next reset. Any thread. */
    bool hasReadError() const noexcept { return readError.load(); }

    /** The first file's sample rate and channel count (0 without files). Message thread. */
    double getFileSampleRate() const;
    int getFileNumChannels() const;

    /** Ring and chunk sizes of the last prepare (0 before). Message thread. */
    int getRingSize() const noexcept { return ringSize; }
    int getChunkSize() const noexcept { return chunkSize; }

private:
    struct OpenFile
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::FileInputStream* stream = nullptr;   // owned by the reader
    };

    void setFiles (const juce::StringArray& list);
    void prepare();
    int useTimeSlice() override;
    bool readChunk (int n);
    void resetInterpolators();

    juce::TimeSliceThread& thread;
    juce::AudioFormatManager& formatManager;
    std::vector<OpenFile> readers;

    std::unique_ptr<CircularAudioBuffer> ring;   // replaced by prepare, under both locks, while no consumer reads
    juce::CriticalSection ringLock;

    juce::AudioBuffer<float> readBuffer;
    juce::CriticalSection readLock;

    std::atomic<juce::int64> totalLength { 0 };
    std::atomic<juce::int64> readPosition { 0 };
    std::atomic<bool> chunkConsumed { true };
    std::atomic<bool> endReached { false };
    std::atomic<double> rateRatio { 1.0 };

    std::vector<juce::LagrangeInterpolator> interpolators;   // only while rateRatio is not 1
    juce::AudioBuffer<float> conversionBuffer;

    std::atomic<int> blockMilliseconds { 0 };
    int ringSize = 0;
    int chunkSize = 0;
    const bool unpaced;
    std::atomic<bool> readError { false };

    JUCE_DECLARE_NON_COPYABLE (FileInputAudioStream)
};
