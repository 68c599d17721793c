/*
 * Opens a file for reading and gathers its sizes and format block in the constructor, so the
 * getters only return or decode stored bytes. Each step enters a chunk, copies what it needs and
 * ascends again before the next search.
 */
#include "CWaveFile.h"

namespace
{
std::uint64_t readLE64 (const unsigned char* p) noexcept
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
} // namespace

CWaveFile::CWaveFile (const juce::String& path)
{
    if (open (path.toStdString(), "rb") != ok || readHeader() != ok || getFormType() != fourcc ("WAVE"))
        return;

    if (! isRF64())
    {
        riffSize = getHeaderSize();

        if (findChunk (fourcc ("data")))
        {
            dataSize = innermost()->size;
            ascend();
        }
    }
    else if (findChunk (fourcc ("ds64")))
    {
        unsigned char body[16] {};
        if (readChunkData (sizeof (body), body) == ok)
        {
            // The "ds64" body starts with two 64-bit little-endian sizes, RIFF then data.
            riffSize = readLE64 (body);
            dataSize = readLE64 (body + 8);
        }
        ascend();
    }

    // Back to the first chunk after the 12-byte RIFF header, as reading the sizes has moved the
    // position.
    seek (12);

    if (findChunk (fourcc ("fmt ")))
    {
        const auto size = innermost()->size;

        if (size >= 2 && size <= maxFormatBlockSize)
        {
            formatBlock.resize ((std::size_t) size);

            if (readChunkData (formatBlock.size(), formatBlock.data()) == ok)
            {
                formatTag = (std::uint16_t) (formatBlock[0] | (formatBlock[1] << 8));

                // The sub-format starts at byte 24: bytes 01 00 there give tag 1.
                if (formatTag == 0xfffe && size == 40)
                    formatTag = (std::uint16_t) (formatBlock[24] | (formatBlock[25] << 8));
            }
            else
            {
                formatBlock.clear();
            }
        }

        ascend();
    }

    seek (12);
}

CWaveFile::~CWaveFile() = default;

std::uint32_t CWaveFile::getSampleRate() const noexcept
{
    if (formatBlock.size() < 8)
        return 0;

    // Little-endian bytes 4 to 7: 44 AC 00 00 (hex) give 44100.
    return (std::uint32_t) formatBlock[4] | ((std::uint32_t) formatBlock[5] << 8)
         | ((std::uint32_t) formatBlock[6] << 16) | ((std::uint32_t) formatBlock[7] << 24);
}
