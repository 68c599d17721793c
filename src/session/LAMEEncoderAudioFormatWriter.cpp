/*
 * Feeds integer samples to LAME and passes the bytes it returns to the output stream. The
 * constructor sets up the encoder and remembers where the first frame will start, write() sends
 * the audio in chunks, and the destructor completes the stream before the file is indexed. One
 * buffer serves all three stages, and a null encoder marks a failed setup.
 */
#include "LAMEEncoderAudioFormatWriter.h"

#include "Mp3SeekTable.h"

namespace talmir
{
namespace
{
constexpr int chunkSamples = 1024;
constexpr int bufferBytes = chunkSamples * 5 / 4 + 7200;   // LAME's worst case for one chunk
constexpr int bitRates[LAMEEncoderAudioFormat::maxQualityIndex + 1] = { 128, 192, 256, 320, 128, 192, 256, 320, 32, 64 };

bool isMpegRate (int rate)
{
    switch (rate)
    {
        case 8000: case 11025: case 12000: case 16000: case 22050: case 24000: case 32000: case 44100: case 48000:
            return true;
        default:
            return false;
    }
}
} // namespace

int LAMEEncoderAudioFormat::Writer::bitRateForQuality (int qualityIndex) noexcept
{
    // Index 5 gives 192; an index outside the table, such as 10, gives 0.
    return juce::isPositiveAndNotGreaterThan (qualityIndex, maxQualityIndex) ? bitRates[qualityIndex] : 0;
}

bool LAMEEncoderAudioFormat::Writer::isAverageRate (int qualityIndex) noexcept
{
    // These indices are the second run of 128 to 320 in bitRates, so the two must change together.
    return qualityIndex >= 4 && qualityIndex <= 7;
}

LAMEEncoderAudioFormat::Writer::Writer (juce::OutputStream* destStream, const juce::String& nameOfFormat, int qualityIndex,
                                        double rate, unsigned int channels, int bits,
                                        const juce::StringPairArray& metadata, bool seekTableSwitch)
    : juce::AudioFormatWriter (destStream, nameOfFormat, rate, channels, (unsigned int) bits),
      outputBuffer ((size_t) bufferBytes)
{
    noSeekTable = ! seekTableSwitch || metadata.containsKey (ignoreSeekTableKey);

    encoder = lame_init();
    if (encoder == nullptr)
        return;

    const int inputRate = juce::roundToInt (rate);
    if (inputRate > 0)
    {
        lame_set_in_samplerate (encoder, inputRate);
        // An MPEG rate such as 44100 is kept; for another, such as 96000, the 0 lets LAME choose
        // the output rate and resample.
        lame_set_out_samplerate (encoder, isMpegRate (inputRate) ? inputRate : 0);
    }

    // LAME's own scale of effort, from 0 (best) to 9 (fastest), unrelated to qualityIndex.
    lame_set_quality (encoder, 2);

    if (isAverageRate (qualityIndex))
    {
        lame_set_VBR (encoder, vbr_abr);
        lame_set_preset (encoder, bitRateForQuality (qualityIndex));
    }
    else
    {
        lame_set_VBR (encoder, vbr_off);
        lame_set_brate (encoder, bitRateForQuality (qualityIndex));
    }

    if (channels == 1 || channels == 2)
        lame_set_num_channels (encoder, (int) channels);

    lame_set_mode (encoder, channels == 1 ? MONO : STEREO);

    // With automatic tags on, LAME would put ID3 tags into the encoded bytes itself, doubling
    // those written by hand here and in the destructor.
    lame_set_write_id3tag_automatic (encoder, 0);
    id3tag_init (encoder);
    id3tag_add_v2 (encoder);

    if (lame_init_params (encoder) < 0)
    {
        lame_close (encoder);
        encoder = nullptr;
        return;
    }

    // If the buffer is too small, LAME returns the size needed and fills nothing, hence the upper
    // check.
    const size_t tagBytes = lame_get_id3v2_tag (encoder, outputBuffer.data(), outputBuffer.size());
    if (tagBytes > 0 && tagBytes <= outputBuffer.size())
        output->write (outputBuffer.data(), tagBytes);

    firstFramePosition = output->getPosition();
}

LAMEEncoderAudioFormat::Writer::~Writer()
{
    if (encoder != nullptr)
    {
        const int flushed = lame_encode_flush (encoder, outputBuffer.data(), (int) outputBuffer.size());
        if (flushed > 0)
            output->write (outputBuffer.data(), (size_t) flushed);

        const size_t v1Bytes = lame_get_id3v1_tag (encoder, outputBuffer.data(), outputBuffer.size());
        if (v1Bytes > 0 && v1Bytes <= outputBuffer.size())
            output->write (outputBuffer.data(), v1Bytes);

        // Its totals are known only after the flush. It replaces the placeholder LAME emitted as
        // the first frame; a stream that cannot seek back keeps the placeholder.
        const size_t tagFrame = lame_get_lametag_frame (encoder, outputBuffer.data(), outputBuffer.size());
        if (tagFrame > 0 && tagFrame <= outputBuffer.size())
        {
            const juce::int64 end = output->getPosition();
            if (output->setPosition (firstFramePosition))
            {
                output->write (outputBuffer.data(), tagFrame);
                output->setPosition (end);
            }
        }

        lame_close (encoder);
        encoder = nullptr;
    }

    // Comes last because the table is built from the finished file; the base class still holds the
    // stream at this point.
    if (! noSeekTable)
        writeSeekTable();
}

void LAMEEncoderAudioFormat::Writer::writeSeekTable()
{
    // The file is read back through a second stream, which would miss bytes still buffered in this
    // one.
    output->flush();

    auto* fileStream = dynamic_cast<juce::FileOutputStream*> (output);
    if (fileStream == nullptr)
        return;

    const juce::File sidecar = seekTableFileFor (fileStream->getFile());
    if (sidecar == juce::File())
        return;

    juce::FileInputStream input (fileStream->getFile());
    if (! input.openedOk())
        return;

    SeekTable table;
    buildSeekTable (input, table, true);
    saveSeekTable (table, sidecar);
}

bool LAMEEncoderAudioFormat::Writer::write (const int** samplesToWrite, int numSamples)
{
    if (encoder == nullptr || samplesToWrite == nullptr || samplesToWrite[0] == nullptr)
        return false;

    const int* left = samplesToWrite[0];
    const int* right = (numChannels > 1 && samplesToWrite[1] != nullptr) ? samplesToWrite[1] : left;

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (chunkSamples, numSamples - done);
        const int bytes = lame_encode_buffer_int (encoder, left + done, right + done, n,
                                                  outputBuffer.data(), (int) outputBuffer.size());
        if (bytes < 0)
            return false;

        // Zero bytes is normal: LAME holds samples back until it has a whole frame to deliver.
        if (bytes > 0 && ! output->write (outputBuffer.data(), (size_t) bytes))
            return false;

        done += n;
    }

    return true;
}
} // namespace talmir
