#pragma once

#include "AudioStream.h"

#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

/** Writes a sound file through a threaded writer: the producer (the audio thread, or an export's
    worker) queues blocks without a lock; the time-slice thread encodes them and reports the room it
    made. The owner sets the settings first, then path, which opens the file; reset finishes it.

    Threads: settings, path and reset on the message thread, while no producer writes (the recorder's
    handshake); write and getFreeSpace on the producer; the receiver callback on the time-slice
    thread. The free space is one atomic word (free samples low, FIFO size high). */
class FileOutputAudioStream : public AudioStream, private juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver
{
public:
    FileOutputAudioStream (juce::TimeSliceThread& thread, juce::AudioFormatManager& formats);
    ~FileOutputAudioStream() override;

    /** Samples the writer's FIFO takes now; 0 while no file is open. */
    int getFreeSpace() override;

    /** Queues the block when the FIFO takes it whole; samplesWritten counts it either way. */
    void write (const juce::AudioBuffer<float>& block) override;

    juce::int64 getNumReady() override { return 0; }
    void read (juce::AudioBuffer<float>&) override {}

    /** Finishes the file: pending samples are written and the file closed on this thread; the
        counters go to 0 and path to empty. */
    void reset() override;

    LocalProperty<juce::String> path;                  // setting it opens the file (absolute paths)
    LocalProperty<double> sampleRate { 0.0 };
    LocalProperty<juce::uint64> numChannels { 0 };
    LocalProperty<juce::uint64> blockSize { 0 };
    LocalProperty<juce::StringPairArray> metadata { juce::StringPairArray (true) };
    LocalProperty<int> bitDepth { 24 };
    LocalProperty<int> qualityIndex { 0 };

    /** Blocks handed to write since the file opened, whether taken or not. Any thread. */
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten.load(); }
    /** The writer's FIFO size, 0 before the first file. Any thread. */
    int getFifoSize() const noexcept { return (int) (freeSpace.load() >> 32); }
    bool isOpen() const noexcept { return activeWriter.load() != nullptr; }

    static constexpr int minimumFifoSize = 131072;

private:
    void open (const juce::String& newPath);
    void close();
    void setFreeSpace (juce::uint32 free, juce::uint32 size) noexcept;
    void addFreeSpace (juce::int64 delta) noexcept;

    void reset (int, double, juce::int64) override {}
    void addBlock (juce::int64, const juce::AudioBuffer<float>&, int, int numSamples) override;

    juce::TimeSliceThread& thread;
    juce::AudioFormatManager& formatManager;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };   // what write uses
    int writerChannels = 0;
    std::atomic<juce::int64> samplesWritten { 0 };
    juce::CriticalSection streamLock;                  // open and close
    std::atomic<juce::uint64> freeSpace { 0 };
    std::atomic<bool> closing { false };

    JUCE_DECLARE_NON_COPYABLE (FileOutputAudioStream)
};
