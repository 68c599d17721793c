// Any text as a seek-table sidecar: it loads into a table or is refused, never faulting or recursing
// without bound.
#include <session/Mp3SeekTable.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Made once and never removed: the fuzzer's process ends by exiting.
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getNonexistentChildFile ("mixora-fuzz-seek-table", ".tmk", false);

    if (! file.replaceWithData (data, size))
        return 0;

    talmir::SeekTable table;
    if (! talmir::loadSeekTable (table, file) && ! table.empty())
        __builtin_trap();   // a refused sidecar leaves no table behind

    return 0;
}
