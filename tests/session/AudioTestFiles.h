#pragma once

#include <support/ToolResult.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace testsupport
{
/** A fresh folder under the temporary folder, deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** Sample value of channel ch at sample i: a mix of tones, different on each channel. */
float testSignal (int ch, juce::int64 i, double rate);

/** Fills a buffer with testSignal starting at sample first. */
void fillTestSignal (juce::AudioBuffer<float>& buffer, juce::int64 first, double rate);

/** Writes seconds of testSignal through the format into file, in blocks of 4800, with white noise
    added when noise is above 0 (dense material that an average-rate encoder needs to reach its rate);
    false when the format gives no writer. */
bool writeThroughFormat (juce::AudioFormat& format, const juce::File& file, double rate, int channels, double seconds,
                         int qualityIndex, const juce::StringPairArray& metadata = {}, float noise = 0.0f);

/** Writes a buffer as a WAV file (bits 16, 24 or 32). */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits = 24);

/** A buffer whose sample i of every channel is (first + i) / scale: a ramp that shows which sample
    went where. */
juce::AudioBuffer<float> rampBuffer (int channels, int length, int first = 0, float scale = 1.0e6f);

/** Reads a whole file with a reader into a buffer of its length (at most maxSamples). */
juce::AudioBuffer<float> readWhole (juce::AudioFormatReader& reader, juce::int64 maxSamples = 1 << 26);
} // namespace testsupport
