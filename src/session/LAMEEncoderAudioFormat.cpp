/*
 * Answers what the MP3 format can do and builds a reader or writer over the caller's stream. The
 * seek-table switch is read once per object, so a change affects only readers and writers created
 * later. A new object owns its stream; the paths that return null settle whether the caller keeps
 * it.
 */
#include "LAMEEncoderAudioFormat.h"

#include "LAMEEncoderAudioFormatReader.h"
#include "LAMEEncoderAudioFormatWriter.h"

namespace talmir
{
namespace
{
const char* const mp3FormatName = "MP3 file";
}

LAMEEncoderAudioFormat::LAMEEncoderAudioFormat() : juce::AudioFormat (mp3FormatName, ".mp3") {}

LAMEEncoderAudioFormat::~LAMEEncoderAudioFormat() = default;

juce::Array<int> LAMEEncoderAudioFormat::getPossibleSampleRates() { return { 32000, 44100, 48000 }; }
juce::Array<int> LAMEEncoderAudioFormat::getPossibleBitDepths() { return { 16, 24 }; }
bool LAMEEncoderAudioFormat::canDoStereo() { return true; }
bool LAMEEncoderAudioFormat::canDoMono() { return true; }
bool LAMEEncoderAudioFormat::isCompressed() { return true; }
juce::StringArray LAMEEncoderAudioFormat::getQualityOptions() { return {}; }

juce::AudioFormatReader* LAMEEncoderAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<Reader> (sourceStream, useSeekTable.get());

    // The constructor cannot return a failure, so a rate still at 0 marks a stream that did not
    // open.
    if (reader->sampleRate > 0)
        return reader.release();

    // The base class deletes its input on destruction; clearing the pointer leaves the stream to
    // the caller when the unique_ptr drops the reader.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}

juce::AudioFormatWriter* LAMEEncoderAudioFormat::createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                                                  unsigned int numberOfChannels, int bitsPerSample,
                                                                  const juce::StringPairArray& metadataValues, int qualityOptionIndex)
{
    // Checked before a Writer exists, so the stream stays with the caller.
    if (streamToWriteTo == nullptr || numberOfChannels < 1 || numberOfChannels > 2
        || qualityOptionIndex < 0 || qualityOptionIndex > maxQualityIndex)
        return nullptr;

    return new Writer (streamToWriteTo, mp3FormatName, qualityOptionIndex, sampleRateToUse, numberOfChannels,
                       bitsPerSample, metadataValues, useSeekTable.get());
}
} // namespace talmir
