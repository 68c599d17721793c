#include "FileOutputAudioStream.h"

FileOutputAudioStream::FileOutputAudioStream (juce::TimeSliceThread& t, juce::AudioFormatManager& formats)
    : thread (t), formatManager (formats)
{
    path.changed.connect ([this] (const juce::String& newPath) { open (newPath); });
}

FileOutputAudioStream::~FileOutputAudioStream()
{
    close();
}

void FileOutputAudioStream::setFreeSpace (juce::uint32 free, juce::uint32 size) noexcept
{
    freeSpace = ((juce::uint64) size << 32) | free;
}

void FileOutputAudioStream::addFreeSpace (juce::int64 delta) noexcept
{
    auto expected = freeSpace.load();

    for (;;)
    {
        const auto size = expected >> 32;
        const auto free = (juce::int64) (expected & 0xffffffffu) + delta;
        const auto desired = (size << 32) | (juce::uint64) juce::jlimit<juce::int64> (0, (juce::int64) size, free);

        if (freeSpace.compare_exchange_weak (expected, desired))
            return;
    }
}

int FileOutputAudioStream::getFreeSpace()
{
    return (int) (juce::int32) (juce::uint32) (freeSpace.load() & 0xffffffffu);
}

void FileOutputAudioStream::write (const juce::AudioBuffer<float>& block)
{
    const int n = block.getNumSamples();

    if (auto* w = activeWriter.load(); w != nullptr && n > 0 && block.getNumChannels() >= writerChannels)
        if (w->write (block.getArrayOfReadPointers(), n))
            addFreeSpace (-n);

    samplesWritten += n;
}

void FileOutputAudioStream::addBlock (juce::int64, const juce::AudioBuffer<float>&, int, int numSamples)
{
    if (! closing.load())
        addFreeSpace (numSamples);
}

void FileOutputAudioStream::open (const juce::String& newPath)
{
    if (closing.load())
        return;

    const juce::ScopedLock sl (streamLock);

    activeWriter = nullptr;
    if (writer != nullptr)
        writer->setDataReceiver (nullptr);
    writer.reset();
    setFreeSpace (0, (juce::uint32) (freeSpace.load() >> 32));

    if (newPath.isEmpty() || ! juce::File::isAbsolutePath (newPath))
        return;

    const juce::File file (newPath);
    const juce::String extension = file.getFileExtension();
    auto* format = extension.isNotEmpty() ? formatManager.findFormatForFileExtension (extension) : nullptr;

    const int fifoSize = (int) std::max<juce::uint64> (std::min<juce::uint64> (4 * blockSize.get(), 1u << 28), (juce::uint64) minimumFifoSize);
    setFreeSpace (0, (juce::uint32) fifoSize);

    if (format == nullptr)
        return;

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return;

    stream->setPosition (0);
    stream->truncate();

    const int channels = (int) std::min<juce::uint64> (numChannels.get(), 64);
    auto* formatWriter = format->createWriterFor (stream.get(), sampleRate.get(), (unsigned int) channels, bitDepth.get(),
                                                  metadata.get(), qualityIndex.get());
    if (formatWriter == nullptr)
        return;

    stream.release();   // the format writer owns it now

    writerChannels = channels;
    // The threaded writer reports the samples it has written before it frees their room in its FIFO,
    // for up to a quarter of the FIFO at a time; a third more room than the counter hands out means a
    // block the counter admits always fits.
    const int writerFifo = (int) (((juce::int64) fifoSize + 1) * 4 / 3 + 2);
    writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (formatWriter, thread, writerFifo);
    writer->setFlushInterval (juce::roundToInt (sampleRate.get()));
    writer->setDataReceiver (this);
    setFreeSpace ((juce::uint32) fifoSize, (juce::uint32) fifoSize);
    activeWriter = writer.get();
}

void FileOutputAudioStream::close()
{
    const bool wasClosing = closing.exchange (true);
    {
        const juce::ScopedLock sl (streamLock);

        activeWriter = nullptr;
        if (writer != nullptr)
            writer->setDataReceiver (nullptr);
        writer.reset();

        freeSpace = 0;
        samplesWritten = 0;

        if (path.get().isNotEmpty())
            path.set ({});
    }
    closing = wasClosing;
}

void FileOutputAudioStream::reset()
{
    close();
}
