// Any text from the console's mix node: reading never faults, and after one round through the tree
// text a value writes and reads back to the same text.
#include <sync/LevelWithAnchorT.h>
#include <sync/StrictUtf8.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Texts reach the tree only in strict UTF-8 (the console's messages are checked on arrival).
    if (! StrictUtf8::isValid (data, size))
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
