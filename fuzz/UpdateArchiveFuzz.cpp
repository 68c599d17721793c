// Any bytes as the earlier product's update archive, unpacked into a folder of this process's own:
// no fault, no allocation at a size the archive claims, and nothing written beside the folder (an
// entry that climbs out of it would land there).
#include <firmware/MixoraAppUpdater.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
/** The work folder: the archive and the target folder side by side, nothing else. Made once and
    never torn down: the framework's own statics may already be gone when the fuzzer's process
    exits. */
struct Work
{
    Work()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mixora-fuzz-" + juce::String (::getpid()) + "-update-archive")),
          archive (root.getChildFile ("archive.zip")),
          folder (root.getChildFile ("desktop"))
    {
        root.createDirectory();
    }

    juce::File root, archive, folder;
};

Work& work()
{
    static auto* w = new Work();
    return *w;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& w = work();
    w.folder.deleteRecursively();
    w.folder.createDirectory();
    w.archive.replaceWithData (data, size);

    MixoraAppUpdater::unpackArchive (w.archive, w.folder);
    MixoraAppUpdater::firstEntryName (w.archive);

    const auto beside = w.root.findChildFiles (juce::File::findFilesAndDirectories, false);
    for (const auto& f : beside)
        if (f != w.archive && f != w.folder)
            std::abort();
    return 0;
}
