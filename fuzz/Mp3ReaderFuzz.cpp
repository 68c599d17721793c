// Any bytes as an MP3 stream: the format gives a reader or none, and reads of ranges picked by the
// input's last bytes finish without faulting, hanging or allocating what a header claims.
#include <session/LAMEEncoderAudioFormat.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    talmir::LAMEEncoderAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));

    if (reader == nullptr)
        return 0;

    juce::AudioBuffer<float> block ((int) reader->numChannels, 4096);
    const std::uint8_t* picks = size >= 8 ? data + size - 8 : data;
    const int pickCount = size >= 8 ? 4 : 0;

    reader->read (&block, 0, 4096, 0, true, true);

    for (int i = 0; i < pickCount; ++i)
    {
        const juce::int64 start = (juce::int64) picks[2 * i] * 577;
        const int length = 1 + picks[2 * i + 1] * 16;
        reader->read (&block, 0, length, start, true, true);
    }

    return 0;
}
