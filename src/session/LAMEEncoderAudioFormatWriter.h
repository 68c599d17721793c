#pragma once

#include "LAMEEncoderAudioFormat.h"

#include <lame/lame.h>

#include <vector>

namespace talmir
{
/** Encodes with LAME as samples arrive. Construction writes the ID3v2 tag; destruction flushes the
    encoder, writes the LAME tag frame over the first frame and, when wanted, saves the seek-table
    sidecar (only for a file stream). */
class LAMEEncoderAudioFormat::Writer : public juce::AudioFormatWriter
{
public:
    Writer (juce::OutputStream* destStream, const juce::String& nameOfFormat, int qualityIndex, double rate,
            unsigned int channels, int bits, const juce::StringPairArray& metadata, bool seekTableSwitch);
    ~Writer() override;

    /** Encodes in chunks of at most 1024 samples; false at the first chunk the encoder refuses. */
    bool write (const int** samplesToWrite, int numSamples) override;

    /** Bit rate in kbit/s and whether it is an average (ABR) rate, by quality index 0-9. */
    static int bitRateForQuality (int qualityIndex) noexcept;
    static bool isAverageRate (int qualityIndex) noexcept;

private:
    void writeSeekTable();

    lame_t encoder = nullptr;
    std::vector<unsigned char> outputBuffer;
    juce::int64 firstFramePosition = 0;
    bool noSeekTable = true;

    JUCE_DECLARE_NON_COPYABLE (Writer)
};
} // namespace talmir
