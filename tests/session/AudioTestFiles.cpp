/*
 * Makes the test material and reads it back. Samples are computed from their absolute position, so
 * blocks written one after another join without a seam, and a value can be checked from its index
 * alone. Both file writers delete an old file first and report failure with false; the file is
 * finished when the format writer is destroyed on return.
 */
#include "AudioTestFiles.h"

namespace testsupport
{
// A random 64-bit name keeps test processes that run at once out of each other's folders.
TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("mixora-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder() { folder.deleteRecursively(); }

// The three amplitudes add up to at most 0.5, which leaves headroom for noise up to 0.5. Channel 0
// has tones at 440, 1137 and 3150 Hz, channel 1 at 660, 1687 and 3150 Hz, the last with a shifted
// phase.
float testSignal (int ch, juce::int64 i, double rate)
{
    const double t = (double) i / rate;
    const double base = ch == 0 ? 440.0 : 660.0;
    return (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * base * t)
                    + 0.15 * std::sin (juce::MathConstants<double>::twoPi * (base * 2.5 + 37.0) * t)
                    + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 3150.0 * t + ch));
}

void fillTestSignal (juce::AudioBuffer<float>& buffer, juce::int64 first, double rate)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, testSignal (ch, first + i, rate));
}

bool writeThroughFormat (juce::AudioFormat& format, const juce::File& file, double rate, int channels, double seconds,
                         int qualityIndex, const juce::StringPairArray& metadata, float noise)
{
    juce::Random random (1234);
    // FileOutputStream opens an existing file at its end, so an old one would be appended to.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                            16, metadata, qualityIndex));
    if (writer == nullptr)
        return false;

    // The writer owns the stream from here on. It takes it over only on success, so releasing
    // earlier would leak it when no writer comes back.
    stream.release();

    const auto total = (juce::int64) (rate * seconds);
    juce::AudioBuffer<float> block (channels, 4800);

    for (juce::int64 done = 0; done < total; done += block.getNumSamples())
    {
        fillTestSignal (block, done, rate);
        if (noise > 0.0f)
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.addSample (ch, i, noise * (random.nextFloat() * 2.0f - 1.0f));

        // The last block is cut to length: 44100 samples are nine blocks of 4800 and one of 900.
        if (! writer->writeFromAudioSampleBuffer (block, 0, (int) std::min<juce::int64> (block.getNumSamples(), total - done)))
            return false;
    }

    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(),
                                                                         bits, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

juce::AudioBuffer<float> rampBuffer (int channels, int length, int first, float scale)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, (float) (first + i) / scale);
    return buffer;
}

juce::AudioBuffer<float> readWhole (juce::AudioFormatReader& reader, juce::int64 maxSamples)
{
    // The limit is applied before the cast, so with the default of 2^26 a long file cannot
    // overflow int.
    const int length = (int) std::min (reader.lengthInSamples, maxSamples);
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, std::max (0, length));
    reader.read (&buffer, 0, length, 0, true, true);
    return buffer;
}
} // namespace testsupport
