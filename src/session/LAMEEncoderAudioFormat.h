#pragma once

#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace talmir
{
/** The MP3 format of the format manager ("MP3 file", ".mp3"): writes through the LAME encoder and
    reads through LAME's decoder, seeking by a table of frame offsets kept in a sidecar file beside
    every MP3 the program writes. Message thread for the switch; readers and writers are used on the
    thread that owns them. */
class LAMEEncoderAudioFormat : public juce::AudioFormat
{
public:
    class Writer;
    class Reader;

    LAMEEncoderAudioFormat();
    ~LAMEEncoderAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;
    juce::StringArray getQualityOptions() override;

    /** A reader over the stream, or none when the stream holds no MP3 frames; the stream is deleted on
        failure only when asked. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** None for a missing stream, a channel count other than 1 or 2 or a quality index above 9
        (0-3 CBR 128/192/256/320, 4-7 ABR at those rates, 8-9 CBR 32/64 kbit/s). */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues, int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;

    /** Whether writers save a seek-table sidecar and readers use one; handed to each when created. */
    LocalProperty<bool> useSeekTable { true };

    /** Metadata key that keeps a writer from saving the sidecar (exports). */
    static constexpr const char* ignoreSeekTableKey = "ignoreSeekTableKey";

    static constexpr int maxQualityIndex = 9;

    JUCE_DECLARE_NON_COPYABLE (LAMEEncoderAudioFormat)
};
} // namespace talmir
