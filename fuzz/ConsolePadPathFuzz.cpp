// Any path text from the console maps to no file or to a place inside the pad storage root; the
// root is a real folder with a link out of it, so the check of links is driven too.
#include <session/SmartPadsSyncTreeBridge.h>
#include <sync/StrictUtf8.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
/** <temp>/pads with a sub-folder "in" and a link "out" to a folder beside the root. */
const juce::File& storageRoot()
{
    static const juce::File root = []
    {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mixora-pad-path-fuzz");
        const auto pads = base.getChildFile ("pads");
        pads.getChildFile ("in").createDirectory();
        base.getChildFile ("elsewhere").createDirectory();

        if (! pads.getChildFile ("out").isSymbolicLink())
            (void) symlink (base.getChildFile ("elsewhere").getFullPathName().toRawUTF8(), pads.getChildFile ("out").getFullPathName().toRawUTF8());

        return pads;
    }();

    return root;
}

juce::String canonical (const juce::String& path)
{
    char* resolved = ::realpath (path.toRawUTF8(), nullptr);
    const auto text = resolved != nullptr ? juce::String::fromUTF8 (resolved) : juce::String();
    std::free (resolved);
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Console texts reach the tree only as valid UTF-8 (the message check refuses the rest).
    if (! StrictUtf8::isValid (data, size) || std::memchr (data, 0, size) != nullptr)
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto& root = storageRoot();
    const auto rootText = root.getFullPathName();
    const auto mapped = SmartPadsSyncTreeBridge::toAppPath (text, rootText);

    if (mapped.isEmpty())
        return 0;

    if (! mapped.startsWith (rootText + "/") || mapped.contains ("/../") || mapped.endsWith ("/..") || mapped.contains ("/./"))
        std::abort();

    // Where the mapped path exists, it must stay inside the root once links are followed.
    if (const auto real = canonical (mapped); real.isNotEmpty() && ! real.startsWith (canonical (rootText) + "/"))
        std::abort();

    return 0;
}
