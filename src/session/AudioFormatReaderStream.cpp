/*
 * Feeds a ring from a file reader on the time-slice thread. When the reader, rate or block size
 * changes, prepare sizes the buffers and registers the worker. The worker stages source samples,
 * converts them into scratch and moves them to the ring, which read drains. The reader, its
 * position and the staged chunk are guarded by the reader lock; the ring lock is taken inside it,
 * so the two nest in one order.
 */
#include "AudioFormatReaderStream.h"

AudioFormatReaderStream::AudioFormatReaderStream (juce::TimeSliceThread& t) : thread (t)
{
    sampleRate.changed.connect ([this] (double) { prepare(); });
    blockSize.changed.connect ([this] (juce::uint64) { prepare(); });
}

AudioFormatReaderStream::~AudioFormatReaderStream()
{
    thread.removeTimeSliceClient (this);
}

juce::int64 AudioFormatReaderStream::getNumReady()
{
    return ring != nullptr ? ring->getNumReady() : 0;
}

void AudioFormatReaderStream::read (juce::AudioBuffer<float>& block)
{
    if (ring != nullptr)
        ring->read (block);
    else
        block.clear();
}

void AudioFormatReaderStream::setReader (std::unique_ptr<juce::AudioFormatReader> newReader)
{
    // Removal waits for a slice in progress, so the worker has left the old reader before it is
    // destroyed.
    thread.removeTimeSliceClient (this);
    {
        const juce::ScopedLock sl (readerLock);
        reader = std::move (newReader);
    }
    prepare();
}

void AudioFormatReaderStream::prepare()
{
    {
        const juce::ScopedLock readerGuard (readerLock);
        const double rate = sampleRate.get();
        const auto block = blockSize.get();

        if (reader == nullptr || block == 0 || rate == 0.0 || reader->numChannels == 0 || reader->sampleRate <= 0.0)
        {
            outputLength = 0;
            return;
        }

        const int channels = (int) reader->numChannels;
        const double ratio = reader->sampleRate / rate;
        // The cap keeps four blocks within an int.
        const int blockLength = (int) std::min<juce::uint64> (block, 1 << 24);
        blockMilliseconds = (int) ((double) blockLength * 1000.0 / rate);
        outputLength = (juce::int64) ((double) reader->lengthInSamples / ratio);

        int ringSize = 4 * blockLength;
        // Small blocks round up to whole blocks of at least 1024 samples in total: a block of 100
        // gives 11 blocks, 1100, instead of 400.
        if (ringSize < 1024)
            ringSize = ((1024 + blockLength - 1) / blockLength) * blockLength;
        const int chunk = ringSize / 2;

        const juce::ScopedLock ringGuard (ringLock);
        ring = std::make_unique<CircularAudioBuffer> (ringSize, channels);
        scratch.setSize (channels, chunk);

        if (ratio != 1.0)
        {
            interpolators = std::vector<juce::LagrangeInterpolator> ((size_t) channels);
            // A 44100 Hz file played at 48000 has a ratio of 0.91875, so a chunk of 1024 needs 940
            // source samples.
            staging.setSize (channels, std::max (1, (int) ((double) chunk * ratio)));
        }
        else
        {
            interpolators.clear();
            staging.setSize (channels, chunk);
        }
    }

    thread.addTimeSliceClient (this);
    thread.moveToFrontOfQueue (this);
    // Comes last: anything the worker staged from the old position since it was registered is
    // dropped here.
    reset();
}

int AudioFormatReaderStream::useTimeSlice()
{
    const int wait = std::min (blockMilliseconds.load() / 2, 10);
    {
        const juce::ScopedLock sl (readerLock);

        if (reader == nullptr || ring == nullptr)
            return 100;

        if (! chunkPending)
        {
            if (readPosition >= reader->lengthInSamples)
                return 100;

            const int n = (int) std::min<juce::int64> (reader->lengthInSamples - readPosition, staging.getNumSamples());
            // The last read of a file can be shorter than the buffer; the cleared remainder makes
            // it a full chunk that ends in silence.
            staging.clear();
            reader->read (&staging, 0, n, readPosition, true, true);
            readPosition += n;

            if (interpolators.empty())
            {
                for (int ch = 0; ch < staging.getNumChannels(); ++ch)
                    scratch.copyFrom (ch, 0, staging, ch, 0, scratch.getNumSamples());
            }
            else
            {
                // Taken from the rounded sizes, 940 / 1024 rather than 0.91875, so a full staging
                // buffer yields one full scratch.
                const double speed = (double) staging.getNumSamples() / (double) scratch.getNumSamples();
                for (int ch = 0; ch < staging.getNumChannels(); ++ch)
                    interpolators[(size_t) ch].process (speed, staging.getReadPointer (ch), scratch.getWritePointer (ch),
                                                        scratch.getNumSamples(), staging.getNumSamples(), 0);
            }

            chunkPending = true;
        }

        const juce::ScopedLock ringGuard (ringLock);
        // Without room the converted chunk stays pending, and the next slice retries the write
        // without reading again.
        if (ring->getFreeSpace() >= scratch.getNumSamples())
        {
            ring->write (scratch);
            chunkPending = false;
        }
    }

    return wait;
}

void AudioFormatReaderStream::reset()
{
    const juce::ScopedLock readerGuard (readerLock);
    const juce::ScopedLock ringGuard (ringLock);
    readPosition = 0;
    chunkPending = false;
    staging.clear();

    if (ring != nullptr)
        ring->reset();

    for (auto& interpolator : interpolators)
        interpolator.reset();
}
