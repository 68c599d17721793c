#include "FileOutputAudioStream.h"

#include <algorithm>
#include <array>

namespace
{
/** The file under a format writer, unbuffered so that every write's result is the file's own, with
    each failure (a short write, a failed seek or flush) noted in the stream's flag. */
class CheckedFileOutput final : public juce::OutputStream
{
public:
    CheckedFileOutput (const juce::File& file, std::atomic<bool>& failedFlag) : out (file, 0), failed (failedFlag) {}

    ~CheckedFileOutput() override { flush(); }

    bool openedOk() const noexcept { return out.openedOk(); }

    void flush() override
    {
        out.flush();
        note (out.getStatus().wasOk());
    }

    bool setPosition (juce::int64 position) override { return note (out.setPosition (position)); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write (const void* data, size_t bytes) override { return note (out.write (data, bytes)); }
    bool truncate() { return note (out.truncate().wasOk()); }

private:
    bool note (bool ok) noexcept
    {
        if (! ok)
            failed.store (true);
        return ok;
    }

    juce::FileOutputStream out;
    std::atomic<bool>& failed;
};

constexpr int maximumChannels = 64;
} // namespace

FileOutputAudioStream::FileOutputAudioStream (juce::TimeSliceThread& t, juce::AudioFormatManager& formats)
    : thread (t), formatManager (formats)
{
    path.changed.connect ([this] (const juce::String& newPath) { open (newPath); });
}

FileOutputAudioStream::~FileOutputAudioStream()
{
    close();
}

int FileOutputAudioStream::getFreeSpace()
{
    return accepting.load() ? fifo.getFreeSpace() : 0;
}

void FileOutputAudioStream::write (const juce::AudioBuffer<float>& block)
{
    const int n = block.getNumSamples();
    samplesWritten += n;

    if (n <= 0 || ! accepting.load() || block.getNumChannels() < writerChannels || fifo.getFreeSpace() < n)
        return;

    const auto scope = fifo.write (n);
    for (int c = 0; c < writerChannels; ++c)
    {
        if (scope.blockSize1 > 0)
            ring.copyFrom (c, scope.startIndex1, block, c, 0, scope.blockSize1);
        if (scope.blockSize2 > 0)
            ring.copyFrom (c, scope.startIndex2, block, c, scope.blockSize1, scope.blockSize2);
    }
}

int FileOutputAudioStream::drain (int maximum)
{
    const auto scope = fifo.read (std::min (fifo.getNumReady(), maximum));
    std::array<const float*, maximumChannels> channels {};

    auto writePart = [&] (int start, int count) {
        if (count <= 0)
            return;
        for (int c = 0; c < writerChannels; ++c)
            channels[static_cast<size_t> (c)] = ring.getReadPointer (c, start);
        if (! writer->writeFromFloatArrays (channels.data(), writerChannels, count))
            failed.store (true);
    };
    writePart (scope.startIndex1, scope.blockSize1);
    writePart (scope.startIndex2, scope.blockSize2);

    const int written = scope.blockSize1 + scope.blockSize2;
    sinceFlush += written;
    if (samplesPerFlush > 0 && sinceFlush >= samplesPerFlush)
    {
        // What reaches the disk is a whole file up to here (the header follows the data).
        writer->flush();
        sinceFlush = 0;
    }
    return written;
}

int FileOutputAudioStream::useTimeSlice()
{
    // Called again at once while the ring holds more; otherwise after a few milliseconds, well within
    // what the ring holds (several blocks, at least 2.7 s at 48 kHz).
    return drain (fifo.getTotalSize()) > 0 && fifo.getNumReady() > 0 ? 0 : 5;
}

void FileOutputAudioStream::open (const juce::String& newPath)
{
    if (closing)
        return;

    // path holds the new file already: only the old one is finished.
    finishFile();

    if (newPath.isEmpty() || ! juce::File::isAbsolutePath (newPath))
        return;

    const juce::File file (newPath);
    const juce::String extension = file.getFileExtension();
    auto* format = extension.isNotEmpty() ? formatManager.findFormatForFileExtension (extension) : nullptr;

    const int size = (int) std::max<juce::uint64> (std::min<juce::uint64> (4 * blockSize.get(), 1u << 28), (juce::uint64) minimumFifoSize);
    fifoSize = size;

    const int channels = (int) std::min<juce::uint64> (numChannels.get(), maximumChannels);
    if (format == nullptr || channels <= 0)
        return;

    failed = false;
    auto stream = std::make_unique<CheckedFileOutput> (file, failed);
    if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate())
        return;

    auto* formatWriter = format->createWriterFor (stream.get(), sampleRate.get(), (unsigned int) channels, bitDepth.get(),
                                                  metadata.get(), qualityIndex.get());
    if (formatWriter == nullptr)
        return;

    stream.release();   // the format writer owns it now
    writer.reset (formatWriter);
    writerChannels = channels;
    openFile = file;

    // The ring holds size samples: AbstractFifo keeps one slot free.
    ring.setSize (channels, size + 1);
    fifo.setTotalSize (size + 1);
    samplesPerFlush = std::max<juce::int64> (0, juce::roundToInt (sampleRate.get()));
    sinceFlush = 0;

    thread.addTimeSliceClient (this);
    accepting = true;
}

bool FileOutputAudioStream::close()
{
    const bool whole = finishFile();
    if (path.get().isNotEmpty())
    {
        const bool wasClosing = closing;
        closing = true;
        path.set ({});
        closing = wasClosing;
    }
    return whole;
}

bool FileOutputAudioStream::finishFile()
{
    accepting = false;
    bool whole = true;

    if (writer != nullptr)
    {
        // Off the time-slice thread first (this waits for a drain in progress), then the rest here.
        thread.removeTimeSliceClient (this);
        while (drain (fifo.getTotalSize()) > 0)
        {
        }
        writer.reset();   // finishes the file: the header, the encoder's last frames

        whole = ! failed.load() && openFile.existsAsFile();
        if (! whole)
            failed = true;
    }

    fifo.reset();
    openFile = juce::File();
    writerChannels = 0;
    samplesWritten = 0;
    return whole;
}

void FileOutputAudioStream::reset()
{
    close();
}

bool FileOutputAudioStream::finish()
{
    return close();
}
