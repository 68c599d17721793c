// Any text as an Intel HEX image: decoding (CR and LF mixes, counts past the line, bad digits, huge
// address jumps), its runs and the blocks built from it. The text lies in a buffer of exactly its size,
// so a read past a line's end is a read past the buffer; the image stays within its bounds, and every
// block holds the image's bytes at their offsets and 0xFF elsewhere.
#include <firmware/ImageBlock.h>
#include <firmware/IntelHexDecoder.h>

#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::vector<char> text (data, data + size);
    IntelHexDecoder image;
    image.decode (std::string_view (text.data(), text.size()));
    if (image.byteCount() > IntelHexDecoder::maxPages * 256)
        std::abort();

    std::uint64_t held = 0;
    std::uint64_t previousEnd = 0;
    bool first = true;
    for (const auto& run : image.addressRuns())
    {
        if (run.end <= run.start || (! first && run.start <= previousEnd))
            std::abort(); // runs are non-empty, ascending and apart
        if (! image.find (run.start) || ! image.find (static_cast<std::uint32_t> (run.end - 1)))
            std::abort();
        held += run.end - run.start;
        previousEnd = run.end;
        first = false;
    }
    if (held != image.byteCount())
        std::abort();

    // The same text through a stream decodes alike.
    juce::MemoryInputStream stream (text.data(), text.size(), false);
    IntelHexDecoder fromStream;
    fromStream.decode (stream);
    if (fromStream.byteCount() != image.byteCount() || fromStream.getErrorCount() != image.getErrorCount()
        || fromStream.getWarningCount() != image.getWarningCount())
        std::abort();

    const auto blocks = buildImageBlocks (image);
    if (! blocks)
        return 0;
    if (blocks->empty() || image.getErrorCount() != image.countOf (IntelHexDecoder::Message::oddNumberOfCharacters))
        std::abort(); // a damaged or empty image builds nothing

    std::size_t total = 0;
    for (const auto& block : *blocks)
    {
        if (block.start % 256 != 0 || block.end % 256 != 0 || block.end <= block.start
            || block.data.size() != block.end - block.start || block.startPage != block.start / 256)
            std::abort();
        total += block.data.size();
    }
    if (total > maxImageBlockBytes)
        std::abort();

    // Byte by byte where that stays quick.
    if (total <= 64 * 1024)
        for (const auto& block : *blocks)
            for (std::uint32_t i = 0; i < block.data.size(); ++i)
                if (block.data[i] != image.find (block.start + i).value_or (0xFF))
                    std::abort();
    return 0;
}
