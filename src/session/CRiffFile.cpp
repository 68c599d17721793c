/*
 * Walks and amends the chunks of a RIFF, RF64 or BW64 file, keeping the open ones on a stack with
 * the innermost last. Reading goes through readHeader, then descend or findChunk to open a chunk
 * and ascend to step past it. Writing goes through reopen, then writeChunkHeader, the body and
 * ascend, which fills in the size once it is known. Finally close ends the chunks still open and
 * corrects the file's own sizes, but only if a header was parsed.
 */
#include "CRiffFile.h"

namespace
{
std::uint32_t readLE32 (const unsigned char* p) noexcept
{
    // Assembled byte by byte, so the host's byte order does not matter: 10 27 00 00 (hex) gives
    // 10000. Each byte is widened before the shift, since a high byte shifted as an int would
    // reach the sign bit.
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint64_t readLE64 (const unsigned char* p) noexcept
{
    return (std::uint64_t) readLE32 (p) | ((std::uint64_t) readLE32 (p + 4) << 32);
}

void writeLE32 (unsigned char* p, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char) (v >> (8 * i));
}

void writeLE64 (unsigned char* p, std::uint64_t v) noexcept
{
    writeLE32 (p, (std::uint32_t) v);
    writeLE32 (p + 4, (std::uint32_t) (v >> 32));
}

// Lets descend tell a chunk id from stray bytes such as zeros.
bool isFourccCharacter (unsigned char c) noexcept
{
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr std::uint32_t riffTag = CRiffFile::fourcc ("RIFF");
constexpr std::uint32_t rf64Tag = CRiffFile::fourcc ("RF64");
constexpr std::uint32_t bw64Tag = CRiffFile::fourcc ("BW64");
constexpr std::uint32_t listTag = CRiffFile::fourcc ("LIST");
constexpr std::uint32_t dataTag = CRiffFile::fourcc ("data");
constexpr std::uint32_t ds64Tag = CRiffFile::fourcc ("ds64");
} // namespace

CRiffFile::~CRiffFile()
{
    CRiffFile::close();
}

// A LIST has a four-byte type after its size, so the sub-chunks of one at 100 begin at 112; other
// chunk data would begin at 108.
std::int64_t CRiffFile::dataStart (const Chunk& chunk) noexcept
{
    return chunk.start + (chunk.fourcc == listTag ? 12 : 8);
}

// The stored size leaves out the pad byte that follows an odd body: start 100 and size 5 end at
// 114.
std::int64_t CRiffFile::chunkEnd (const Chunk& chunk) noexcept
{
    return chunk.start + 8 + (std::int64_t) chunk.size + (std::int64_t) (chunk.size & 1);
}

int CRiffFile::open (const std::string& path, const std::string& mode)
{
    close();
    return CFile::open (path, mode);
}

bool CRiffFile::isRF64() const noexcept
{
    return riffId == rf64Tag || riffId == bw64Tag;
}

int CRiffFile::parseHeader (const unsigned char* bytes, std::size_t n)
{
    hasDs64AtStart = false;

    if (n < 8)
        return readFailed;

    riffId = readLE32 (bytes);
    headerSize = readLE32 (bytes + 4);

    if (riffId != riffTag && riffId != rf64Tag && riffId != bw64Tag)
        return notRiff;

    if (n < 12)
        return readFailed;

    formType = readLE32 (bytes + 8);

    // The 64-bit sizes of RF64 and BW64 live in a "ds64" chunk that must come first.
    if (isRF64() && n >= 12 + 8 + 24 && readLE32 (bytes + 12) == ds64Tag && readLE32 (bytes + 16) >= 24)
    {
        hasDs64AtStart = true;
        // The ds64 body begins at byte 20 with the RIFF size, which is not kept. The data size
        // follows at 28 and the sample count at 36, ending at 44, the length of the callers'
        // buffers.
        dataSize = readLE64 (bytes + 28);
        sampleCount = readLE64 (bytes + 36);
    }

    return ok;
}

int CRiffFile::readHeader()
{
    if (isWriteMode())
        return wrongMode;

    unsigned char bytes[44] {};
    int code = seek (0);

    if (code == ok)
    {
        // CFile::read treats a short read as a failure, so a file under 44 bytes is asked only for
        // what it has.
        const auto available = (std::size_t) std::min<std::int64_t> ((std::int64_t) sizeof (bytes), length());
        code = read (bytes, available);
        if (code == ok)
            code = parseHeader (bytes, available);
    }

    // Leaves the stream at the first chunk, where descend expects to start.
    if (code == ok)
        code = seek (12);

    headerValid = (code == ok);
    return code;
}

int CRiffFile::readHeaderFrom (juce::InputStream& stream)
{
    unsigned char bytes[44] {};
    const int n = stream.read (bytes, (int) sizeof (bytes));
    const int code = n < 0 ? readFailed : parseHeader (bytes, (std::size_t) n);
    headerValid = (code == ok);
    return code;
}

int CRiffFile::writeChunkHeader (std::uint32_t tag)
{
    Chunk chunk;
    chunk.start = tell();
    chunk.fourcc = tag;

    unsigned char header[8] {};
    writeLE32 (header, tag);

    // The size field goes out as 0 and stays so until ascend. The chunk joins the stack only if
    // its header was written, so ascend never patches one that is not there.
    const int code = write (header, sizeof (header));
    if (code == ok)
        chunks.push_back (chunk);

    return code;
}

void CRiffFile::ascend()
{
    if (chunks.empty())
        return;

    Chunk chunk = chunks.back();
    chunks.pop_back();

    if (isWriteMode())
    {
        // The current position is taken as the end of the body, so a caller that has moved back
        // must return there first. With the chunk at 1000 and the stream at 1013 the size is 5: a
        // pad goes to 1013, the size to 1004, and the stream ends at 1014, which lets a parent's
        // size include the pad.
        const auto end = tell();
        chunk.size = (std::uint64_t) std::max<std::int64_t> (0, end - chunk.start - 8);

        if ((chunk.size & 1) != 0)
        {
            const unsigned char pad = 0;
            write (&pad, 1);
        }

        unsigned char size[4] {};
        // In RF64 and BW64 files the data chunk's field gets 0xffffffff even for a small size; the
        // real one is kept in dataSize, which close writes to ds64.
        const bool bigData = chunk.fourcc == dataTag && isRF64();
        writeLE32 (size, bigData || chunk.size > 0xffffffffu ? 0xffffffffu : (std::uint32_t) chunk.size);

        if (seek (chunk.start + 4) == ok)
            write (size, sizeof (size));

        if (chunk.fourcc == dataTag)
            dataSize = chunk.size;
    }

    seek (chunkEnd (chunk));
}

// Opens the chunk at the current position, which must be a chunk boundary. A refusal does not
// restore the position: the header may already have been consumed.
bool CRiffFile::descend()
{
    if (isWriteMode() || input() == nullptr)
        return false;

    const auto start = tell();
    unsigned char header[8] {};

    if (read (header, sizeof (header)) != ok)
        return false;

    for (int i = 0; i < 4; ++i)
        if (! isFourccCharacter (header[i]))
            return false;

    Chunk chunk;
    chunk.start = start;
    chunk.fourcc = readLE32 (header);
    chunk.size = readLE32 (header + 4);

    // The "data" chunk of an RF64 file keeps its real size in "ds64".
    if (chunk.fourcc == dataTag && chunk.size == 0xffffffffu && isRF64() && hasDs64AtStart)
        chunk.size = dataSize;

    const auto bodyEnd = start + 8 + (std::int64_t) chunk.size;

    // For a LIST at 100 with size 30 the end is 138: a sub-chunk at 112 may have size 18, while 19
    // plus its pad would reach 140 and is refused.
    if (! chunks.empty())
    {
        // A sub-chunk may end exactly at its parent's end, pad byte included.
        if (bodyEnd + (std::int64_t) (chunk.size & 1) > chunkEnd (chunks.back())
            || (chunk.fourcc == listTag && chunk.size < 4))
            return false;
    }
    else if (bodyEnd > length() || (chunk.fourcc == listTag && chunk.size < 4))
    {
        // At the top level the file's own length bounds the chunk; a missing last pad byte is tolerated.
        return false;
    }

    chunks.push_back (chunk);

    if (chunk.fourcc == listTag)
        seek (start + 12);

    return true;
}

// Searches one level only, without entering the LISTs it passes. The first pass runs from the
// current position; the second starts again at the level's first chunk, so a match lying behind
// the position is found too. A found chunk is left open, and the caller must ascend from it before
// looking for a sibling.
bool CRiffFile::findChunk (std::uint32_t tag)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        while (descend())
        {
            if (chunks.back().fourcc == tag)
                return true;

            ascend();
        }

        if (pass == 0 && seek (chunks.empty() ? 12 : dataStart (chunks.back())) != ok)
            return false;
    }

    return false;
}

int CRiffFile::seekToChunkData()
{
    if (chunks.empty())
        return noChunk;

    return seek (dataStart (chunks.back()));
}

int CRiffFile::readChunkData (std::size_t n, void* buffer)
{
    if (chunks.empty())
        return noChunk;

    const auto& chunk = chunks.back();
    // The pad byte does not count as data. For a chunk at 12 with size 16 the end is 36, so asking
    // for 8 bytes at 30 is refused before anything is read.
    const auto end = chunk.start + 8 + (std::int64_t) chunk.size;

    if (n > (std::size_t) std::numeric_limits<std::int64_t>::max() || tell() + (std::int64_t) n > end)
        return pastChunkEnd;

    return read (buffer, n);
}

void CRiffFile::close()
{
    // Chunks are ended innermost first and before the length is taken, because a pad byte can
    // still lengthen the file and each parent's size depends on its children.
    if (headerValid && isWriteMode() && isOpen())
    {
        while (! chunks.empty())
            ascend();

        const auto fileLength = length();

        if (fileLength > 8)
        {
            if (riffId == riffTag)
            {
                unsigned char size[4] {};
                // The RIFF size leaves out the first 8 bytes: a file of 1044 bytes stores 1036.
                writeLE32 (size, (std::uint32_t) std::min<std::int64_t> (fileLength - 8, 0xffffffffLL));
                if (seek (4) == ok)
                    write (size, sizeof (size));
            }
            else if (isRF64() && hasDs64AtStart)
            {
                // RIFF size, data size, sample count, table length. The data size and sample count
                // are the ones the file had: amending appends chunks after the data.
                unsigned char body[28] {};
                writeLE64 (body, (std::uint64_t) (fileLength - 8));
                writeLE64 (body + 8, dataSize);
                writeLE64 (body + 16, sampleCount);
                writeLE32 (body + 24, 0);
                if (seek (20) == ok)
                    write (body, sizeof (body));
            }
        }
    }

    chunks.clear();
    // With this cleared, a repeated close, as from open or the destructor, patches nothing. The
    // stream itself closes last because the corrections above write through it.
    headerValid = false;
    CFile::close();
}
