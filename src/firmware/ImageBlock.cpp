/*
 * Turns an Intel HEX image into page-aligned blocks of flash. The stream overload reads and
 * decodes the entry and hands the result to the decoder overload, which first turns away damaged,
 * empty and oversized images, then rounds each address run out to whole pages and fills it from
 * the decoder.
 */
#include "ImageBlock.h"

#include "FirmwareArchiveEntry.h"
#include "IntelHexDecoder.h"

namespace
{
constexpr std::uint64_t pageBytes = 256;

std::optional<std::vector<ImageBlock>> refuse (juce::String* whyNot, const char* reason)
{
    if (whyNot != nullptr)
        *whyNot = reason;
    return std::nullopt;
}
} // namespace

std::optional<std::vector<ImageBlock>> buildImageBlocks (juce::InputStream& entry, juce::String* whyNot)
{
    const auto text = readArchiveEntry (entry);
    if (! text)
        return refuse (whyNot, "the image cannot be read or is too long");

    IntelHexDecoder image;
    image.decode (std::string_view (static_cast<const char*> (text->getData()), text->getSize()));
    return buildImageBlocks (image, whyNot);
}

std::optional<std::vector<ImageBlock>> buildImageBlocks (const IntelHexDecoder& image, juce::String* whyNot)
{
    using Message = IntelHexDecoder::Message;

    if (image.exceededCapacity())
        return refuse (whyNot, "the image is too large");
    // Errors are tolerated only when each one is of the odd-character kind. Warnings are not in
    // this count, so repeated equal data does not refuse an image.
    if (image.getErrorCount() != image.countOf (Message::oddNumberOfCharacters))
        return refuse (whyNot, "the image has damaged records");
    if (image.byteCount() == 0)
        return refuse (whyNot, "the image holds no data");
    // The test for an empty image has to come first: without data both addresses are empty and
    // must not be dereferenced.
    if (image.byteCount() > maxImageBytes || *image.highestAddress() - *image.lowestAddress() >= maxImageSpanBytes)
        return refuse (whyNot, "the image is too large");

    std::vector<ImageBlock> blocks;
    std::size_t total = 0;
    for (const auto& run : image.addressRuns())
    {
        // Rounds the start down and the exclusive end up: a run [0x1234, 0x1310) becomes [0x1200,
        // 0x1400).
        const std::uint64_t start = run.start / pageBytes * pageBytes;
        const std::uint64_t end = (run.end + pageBytes - 1) / pageBytes * pageBytes;
        // The last page of the address space would end past what a block's end can name.
        if (end > 0xFFFFFFFFu)
            return refuse (whyNot, "the image reaches the end of the address space");

        // Counts widened sizes, before memory is taken: a run of one byte costs 256, and a page
        // shared by two runs counts twice.
        total += static_cast<std::size_t> (end - start);
        if (total > maxImageBlockBytes)
            return refuse (whyNot, "the image is too large");

        ImageBlock block;
        block.start = static_cast<std::uint32_t> (start);
        block.end = static_cast<std::uint32_t> (end);
        block.startPage = block.start / 256;
        block.endPage = block.end / 256;
        block.data.resize (static_cast<std::size_t> (end - start));
        image.copyRange (block.start, end, block.data.data(), 0xFF);
        blocks.push_back (std::move (block));
    }
    return blocks;
}
