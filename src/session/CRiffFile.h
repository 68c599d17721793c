#pragma once

#include "CFile.h"

#include <vector>

/** A RIFF file (RIFF, RF64 or BW64) with a stack of open chunks: descend into and ascend out of chunks
    when reading, create chunks and fix their sizes when writing. Chunk sizes are checked against the
    enclosing chunk (or the file) before anything is read, so a damaged or hostile file cannot make a
    reader run past its data or allocate what a size field claims. */
class CRiffFile : public CFile
{
public:
    struct Chunk
    {
        std::int64_t start = 0;     // file offset of the fourcc
        std::uint32_t fourcc = 0;
        std::uint64_t size = 0;     // data size without padding
    };

    CRiffFile() = default;
    ~CRiffFile() override;

    int open (const std::string& path, const std::string& mode) override;
    /** Write mode with a valid header: closes every open chunk and fixes the RIFF (or "ds64") sizes
        for the file's new length. Always frees the chunk stack and closes the streams. */
    void close() override;

    /** Starts a chunk at the current position: its fourcc and a zero size. */
    int writeChunkHeader (std::uint32_t fourcc);
    /** Leaves the innermost chunk; in write mode fixes its size and pads it to an even length. */
    void ascend();
    /** Read mode: enters the chunk at the current position when it is a valid chunk inside its parent. */
    bool descend();
    /** Enters the first chunk with this fourcc among the siblings from here, then from the parent's start. */
    bool findChunk (std::uint32_t fourcc);
    int seekToChunkData();
    /** Reads n bytes of the innermost chunk's data; 2 when that would pass the chunk's end. */
    int readChunkData (std::size_t n, void* buffer);
    int readHeader();

    bool isRF64() const noexcept;
    std::uint32_t getRiffId() const noexcept { return riffId; }
    std::uint32_t getFormType() const noexcept { return formType; }
    std::uint32_t getHeaderSize() const noexcept { return headerSize; }
    bool isHeaderValid() const noexcept { return headerValid; }
    std::uint64_t getDataSize() const noexcept { return dataSize; }
    const Chunk* innermost() const noexcept { return chunks.empty() ? nullptr : &chunks.back(); }
    std::size_t getNumOpenChunks() const noexcept { return chunks.size(); }

    static constexpr std::uint32_t fourcc (const char (&text)[5]) noexcept
    {
        return (std::uint32_t) (unsigned char) text[0] | ((std::uint32_t) (unsigned char) text[1] << 8)
             | ((std::uint32_t) (unsigned char) text[2] << 16) | ((std::uint32_t) (unsigned char) text[3] << 24);
    }

    static std::int64_t dataStart (const Chunk& chunk) noexcept;
    static std::int64_t chunkEnd (const Chunk& chunk) noexcept;   // past the pad byte

protected:
    int readHeaderFrom (juce::InputStream& stream) override;

    std::uint64_t dataSize = 0;
    std::uint64_t sampleCount = 0;          // from "ds64", kept when the file is amended
    std::uint32_t riffId = 0, formType = 0, headerSize = 0;
    bool hasDs64AtStart = false;            // RF64 / BW64 whose first chunk is "ds64"

private:
    int parseHeader (const unsigned char* bytes, std::size_t n);

    std::vector<Chunk> chunks;              // innermost last
    bool headerValid = false;
};
