/*
 * Turns a list of sound files into one continuous stream at the output rate. A change of files
 * runs setFiles, which opens the readers and goes on to prepare; a change of sampleRate or
 * blockSize enters at prepare, which sizes the buffers and ends in reset. From then on
 * useTimeSlice fills a chunk from readPosition and writes it to the ring, with chunkConsumed
 * telling which of the two is due. seek and reset move readPosition under readLock, so they fall
 * between slices.
 */
#include "FileInputAudioStream.h"

FileInputAudioStream::FileInputAudioStream (juce::TimeSliceThread& t, juce::AudioFormatManager& formats, bool noPacing)
    : thread (t), formatManager (formats), unpaced (noPacing)
{
    files.changed.connect ([this] (const juce::StringArray& list) { setFiles (list); });
    sampleRate.changed.connect ([this] (double) { prepare(); });
    blockSize.changed.connect ([this] (juce::uint64) { prepare(); });
}

FileInputAudioStream::~FileInputAudioStream()
{
    thread.removeTimeSliceClient (this);
}

juce::int64 FileInputAudioStream::getNumReady()
{
    return ring != nullptr ? ring->getNumReady() : 0;
}

void FileInputAudioStream::read (juce::AudioBuffer<float>& block)
{
    if (ring != nullptr)
        ring->read (block);
    else
        block.clear();
}

double FileInputAudioStream::getFileSampleRate() const
{
    const juce::ScopedLock sl (readLock);
    return readers.empty() ? 0.0 : readers.front().reader->sampleRate;
}

int FileInputAudioStream::getFileNumChannels() const
{
    const juce::ScopedLock sl (readLock);
    return readers.empty() ? 0 : (int) readers.front().reader->numChannels;
}

void FileInputAudioStream::setFiles (const juce::StringArray& list)
{
    bool usable = ! list.isEmpty();
    {
        const juce::ScopedLock sl (readLock);
        readError = false;

        for (const auto& name : list)
            usable = usable && juce::File::isAbsolutePath (name) && juce::File (name).existsAsFile();

        readers.clear();
        juce::int64 sum = 0;

        for (const auto& name : list)
        {
            const juce::File file = juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File();
            if (! file.existsAsFile())
            {
                readers.clear();
                break;
            }

            OpenFile opened;
            for (int i = 0; i < formatManager.getNumKnownFormats() && opened.reader == nullptr; ++i)
            {
                auto* format = formatManager.getKnownFormat (i);
                if (! format->canHandleFile (file))
                    continue;

                auto stream = std::make_unique<juce::FileInputStream> (file);
                if (! stream->openedOk())
                    continue;

                auto* raw = stream.get();
                // Passing true hands the stream to the format whether or not a reader comes back,
                // so the unique_ptr lets go in both branches; keeping it would delete the stream
                // twice. raw lets readChunk look at the stream's status later.
                if (auto* reader = format->createReaderFor (stream.get(), true))
                {
                    stream.release();
                    opened.reader.reset (reader);
                    opened.stream = raw;
                }
                else
                {
                    stream.release();   // deleted by the format
                }
            }

            if (opened.reader == nullptr)
            {
                readers.clear();
                break;
            }

            sum += std::max<juce::int64> (0, opened.reader->lengthInSamples);
            readers.push_back (std::move (opened));
        }

        totalLength = readers.empty() ? 0 : sum;
    }

    prepare();

    if (usable && ! readers.empty())
        thread.addTimeSliceClient (this);
    else
        thread.removeTimeSliceClient (this);
}

void FileInputAudioStream::prepare()
{
    const juce::ScopedLock readGuard (readLock);

    const double rate = sampleRate.get();
    const auto block = blockSize.get();

    // Nothing is built until files, rate and block size are all there, so they can be set in any
    // order and the last one makes the ring.
    if (readers.empty() || block == 0 || rate == 0.0 || readers.front().reader->numChannels == 0)
        return;

    const int channels = (int) readers.front().reader->numChannels;
    const double fileRate = readers.front().reader->sampleRate;
    const int blockLength = (int) std::min<juce::uint64> (block, 1 << 24);

    blockMilliseconds = (int) ((double) blockLength * 1000.0 / rate);
    rateRatio = fileRate / rate;

    ringSize = 4 * blockLength;
    // Small blocks get a ring of at least 1024 samples in whole blocks: for blocks of 100, 4 * 100
    // is too little, so 11 blocks make 1100 and the chunk is 550.
    if (ringSize < 1024)
        ringSize = ((1024 + blockLength - 1) / blockLength) * blockLength;

    chunkSize = ringSize / 2;

    {
        const juce::ScopedLock ringGuard (ringLock);
        ring = std::make_unique<CircularAudioBuffer> (ringSize, channels);

        if (rateRatio.load() != 1.0)
        {
            interpolators = std::vector<juce::LagrangeInterpolator> ((size_t) channels);
            conversionBuffer.setSize (channels, chunkSize);
            // Source samples that one output chunk takes: blocks of 480 at 48000 Hz give a chunk
            // of 960, which needs 882 samples of a 44100 Hz file.
            readBuffer.setSize (channels, std::max (1, (int) ((double) chunkSize / rate * fileRate)));
        }
        else
        {
            interpolators.clear();
            conversionBuffer.setSize (0, 0);
            readBuffer.setSize (channels, chunkSize);
        }
    }

    thread.moveToFrontOfQueue (this);
    reset();
}

void FileInputAudioStream::resetInterpolators()
{
    for (auto& interpolator : interpolators)
        interpolator.reset();
}

bool FileInputAudioStream::readChunk (int n)
{
    // The files lie end to end; each supplies the part of the range that falls in it.
    const juce::int64 from = readPosition.load();
    juce::int64 fileStart = 0;
    int done = 0;

    for (auto& opened : readers)
    {
        const juce::int64 length = std::max<juce::int64> (0, opened.reader->lengthInSamples);
        const juce::int64 fileEnd = fileStart + length;
        // With files of 1000 and 500 samples, a position of 900 and n of 200, the first file gives
        // 100 samples from its 900 and the second gives 100 from its start, placed at offset 100.
        const juce::int64 wantFrom = from + done;

        if (done < n && wantFrom >= fileStart && wantFrom < fileEnd)
        {
            const int count = (int) std::min<juce::int64> (n - done, fileEnd - wantFrom);
            const bool ok = opened.reader->read (&readBuffer, done, count, wantFrom - fileStart, true, true);

            if (! ok || (opened.stream != nullptr && opened.stream->getStatus().failed()))
                return false;

            done += count;
        }

        fileStart = fileEnd;
    }

    return true;
}

int FileInputAudioStream::useTimeSlice()
{
    const int wait = unpaced ? 0 : std::min (blockMilliseconds.load() / 2, 10);

    // The read lock is held through the ring write too: a seek or reset in between would otherwise
    // see its flush undone by a chunk read from the old position.
    const juce::ScopedLock readGuard (readLock);

    if (readers.empty() || readBuffer.getNumSamples() == 0 || ring == nullptr)
        return 100;

    if (readPosition.load() >= totalLength.load() && chunkConsumed.load())
        return 100;

    // A chunk that found no room last time is still in the buffer; it is offered to the ring again
    // below and nothing new is read.
    if (chunkConsumed.load())
    {
        const int n = (int) std::min<juce::int64> (totalLength.load() - readPosition.load(), readBuffer.getNumSamples());

        // The last chunk goes out at full length, so what the files do not fill must be silence:
        // with 1000 samples in all and a buffer of 882, the second chunk has 118 samples and 764
        // zeros.
        if (n < readBuffer.getNumSamples())
            readBuffer.clear();

        if (! readChunk (n))
        {
            readError = true;
            return -1;
        }

        readPosition += n;

        if (! interpolators.empty())
        {
            // Taken from the buffer sizes, not from rateRatio, so that one whole read buffer makes
            // one whole chunk even where its size was cut to an integer: 882 / 960 is 0.91875.
            const double speed = (double) readBuffer.getNumSamples() / (double) chunkSize;
            for (int ch = 0; ch < readBuffer.getNumChannels(); ++ch)
                interpolators[(size_t) ch].process (speed, readBuffer.getReadPointer (ch), conversionBuffer.getWritePointer (ch),
                                                    chunkSize, readBuffer.getNumSamples(), 0);
        }

        chunkConsumed = false;
    }

    const juce::ScopedLock ringGuard (ringLock);
    const auto& chunk = interpolators.empty() ? readBuffer : conversionBuffer;

    if (ring->getFreeSpace() >= chunk.getNumSamples())
    {
        ring->write (chunk);
        chunkConsumed = true;
        // Set after the write, so the flag follows the last samples into the ring.
        endReached = readPosition.load() >= totalLength.load();
    }

    return wait;
}

void FileInputAudioStream::seek (juce::uint64 outputPosition, bool flush)
{
    const juce::ScopedLock readGuard (readLock);
    // Output samples become source samples: at a ratio of 2 (96000 Hz file, 48000 Hz output)
    // position 1000 reads from 2000.
    readPosition = std::min (totalLength.load(), (juce::int64) ((double) outputPosition * rateRatio.load()));

    if (flush)
    {
        const juce::ScopedLock ringGuard (ringLock);
        // Drops the chunk still waiting for room as well, or it would be written after the flush
        // and heard first.
        chunkConsumed = true;
        if (ring != nullptr)
            ring->reset();
    }

    endReached = false;
    resetInterpolators();
}

void FileInputAudioStream::reset()
{
    {
        const juce::ScopedLock readGuard (readLock);
        const juce::ScopedLock ringGuard (ringLock);
        readPosition = 0;
        chunkConsumed = true;
        endReached = false;
        readBuffer.clear();
        if (ring != nullptr)
            ring->reset();
        resetInterpolators();
    }

    // setFiles clears the flag before prepare brings it back here, so the second pass does not
    // open the files again.
    if (readError.load())
        setFiles (files.get());
}
