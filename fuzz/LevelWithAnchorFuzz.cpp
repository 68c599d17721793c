// Any text from the console's mix node: reading never faults, and after one round through the tree
// text a value writes and reads back to the same text.
#include <sync/LevelWithAnchorT.h>

#include <cstdint>
#include <cstdlib>

namespace
{
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Texts reach the tree in
// this form; juce::String reads past the end of malformed or overlong sequences.
bool isStrictUtf8 (const std::uint8_t* d, std::size_t n)
{
    for (std::size_t i = 0; i < n;)
    {
        const auto c = d[i];
        std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0 || i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((d[i + k] & 0xC0) != 0x80)
                return false;
        if ((c == 0xE0 && d[i + 1] < 0xA0) || (c == 0xED && d[i + 1] > 0x9F)
            || (c == 0xF0 && d[i + 1] < 0x90) || (c == 0xF4 && d[i + 1] > 0x8F))
            return false;
        i += len;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! isStrictUtf8 (data, size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto value = DeckSyncTypes::Mix::LevelWithAnchorT::fromString (text);
    const auto once = DeckSyncTypes::Mix::LevelWithAnchorT::fromString (value.toString()).toString();
    const auto twice = DeckSyncTypes::Mix::LevelWithAnchorT::fromString (once).toString();

    // six significant digits round a subnormal level once; after that the text is stable
    if (once != twice)
        std::abort();

    return 0;
}
