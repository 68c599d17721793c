#pragma once

#include "AudioStream.h"

#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** Writes a sound file behind a ring: the producer (the audio thread, or an export's worker) copies
    each block into the ring and nothing else, without a lock or a system call; the time-slice thread
    drains the ring into the format's writer on its own schedule. The owner sets the settings first,
    then path, which opens the file; reset (or finish) writes what is queued and closes it.

    Every write the file refuses (a full disk, a size limit, a folder that went away) is kept: finish
    answers whether the file was written whole.

    Threads: settings, path, reset and finish on the owner's thread while no producer writes (the
    recorder's handshake, the exporter's own worker); write and getFreeSpace on the producer; the drain
    on the time-slice thread. The ring is single-producer, single-consumer (juce::AbstractFifo); a
    close first takes the stream off the time-slice thread, then drains the rest itself. */
class FileOutputAudioStream : public AudioStream, private juce::TimeSliceClient
{
public:
    FileOutputAudioStream (juce::TimeSliceThread& thread, juce::AudioFormatManager& formats);
    ~FileOutputAudioStream() override;

    /** Samples the ring takes now; 0 while no file is open. */
    int getFreeSpace() override;

    /** Copies the block into the ring when it takes it whole, else refuses it; samplesWritten counts
        it either way. Allocates nothing, takes no lock, makes no system call. */
    void write (const juce::AudioBuffer<float>& block) override;

    juce::int64 getNumReady() override { return 0; }
    void read (juce::AudioBuffer<float>&) override {}

    /** Finishes the file: queued samples are written and the file closed on this thread; the
        counters go to 0 and path to empty. */
    void reset() override;
    /** As reset; true when every write of the file succeeded and the file is still where it was
        opened (also true when no file was open). */
    bool finish();

    LocalProperty<juce::String> path;                  // setting it opens the file (absolute paths)
    LocalProperty<double> sampleRate { 0.0 };
    LocalProperty<juce::uint64> numChannels { 0 };
    LocalProperty<juce::uint64> blockSize { 0 };
    LocalProperty<juce::StringPairArray> metadata { juce::StringPairArray (true) };
    LocalProperty<int> bitDepth { 24 };
    LocalProperty<int> qualityIndex { 0 };

    /** Blocks handed to write since the file opened, whether taken or not. Any thread. */
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten.load(); }
    /** The ring's size in samples, 0 before the first file. Any thread. */
    int getFifoSize() const noexcept { return fifoSize.load(); }
    bool isOpen() const noexcept { return accepting.load(); }
    /** A write of the open file failed; cleared when the next file opens. Any thread. */
    bool hasFailed() const noexcept { return failed.load(); }

    static constexpr int minimumFifoSize = 131072;

private:
    int useTimeSlice() override;
    /** Writes up to maximum queued samples to the file; the count written. */
    int drain (int maximum);
    void open (const juce::String& newPath);
    /** Finishes the open file, if any, and empties path; false when it was not written whole. */
    bool close();
    /** Finishes the open file, if any, leaving path alone; false when it was not written whole. */
    bool finishFile();

    juce::TimeSliceThread& thread;
    juce::AudioFormatManager& formatManager;

    // Open and close on the owner's thread; between them the drain on the time-slice thread.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AbstractFifo fifo { 1 };
    juce::AudioBuffer<float> ring;
    int writerChannels = 0;
    juce::int64 samplesPerFlush = 0, sinceFlush = 0;   // the drain's: the header and data reach the disk each second
    juce::File openFile;

    std::atomic<bool> accepting { false };   // a file is open and the producer may write
    std::atomic<bool> failed { false };      // set by the file's writes, on either thread
    std::atomic<juce::int64> samplesWritten { 0 };
    std::atomic<int> fifoSize { 0 };
    bool closing = false;                    // path is being cleared by close

    JUCE_DECLARE_NON_COPYABLE (FileOutputAudioStream)
};
