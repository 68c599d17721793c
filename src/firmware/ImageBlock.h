#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class IntelHexDecoder;

/** One region of a unit's flash to check and program through its loader: data holds the bytes of
    [start, end), start = startPage x 256. The blocks that buildImageBlocks makes also end on a page
    (endPage = end / 256). */
struct ImageBlock
{
    std::uint32_t startPage = 0;
    std::uint32_t endPage = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::vector<std::uint8_t> data;
};

/** The most bytes a decoded image may hold, and the widest span from its lowest to its highest
    address, for blocks to be built from it. */
inline constexpr std::size_t maxImageBytes = 8 * 1024 * 1024;
inline constexpr std::uint64_t maxImageSpanBytes = 16 * 1024 * 1024;
/** The most bytes all blocks of one image may hold together. */
inline constexpr std::size_t maxImageBlockBytes = 16 * 1024 * 1024;

/** The blocks of an Intel HEX image entry (read whole, at most maxArchiveEntryBytes): one block per
    run of consecutive addresses, ascending, widened to whole 256-byte pages; every byte of a block
    that the image does not hold is 0xFF and every byte it holds sits at its own offset, so blocks of
    runs that share a page each hold the whole page. Nothing (with the reason in whyNot, if given)
    when the entry cannot be read or is too long, when its decoding met any error but the odd
    character of a line (the carriage return of every line of a CRLF file), when it holds no data or
    more than the limits above: a damaged image is never written. Pure; any thread. */
std::optional<std::vector<ImageBlock>> buildImageBlocks (juce::InputStream& entry, juce::String* whyNot = nullptr);

/** The same from an image already decoded. */
std::optional<std::vector<ImageBlock>> buildImageBlocks (const IntelHexDecoder& image, juce::String* whyNot = nullptr);
