// Any bytes as the general manifest of the application updaters: the release, the package's address
// and its digest come out without faulting, recursing without bound or allocating what the text
// claims; a digest is either empty or 64 lower-case hexadecimal digits.
#include <firmware/CoheraAppUpdater.h>
#include <firmware/MixoraAppUpdater.h>
#include <sync/ValidatedText.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // As the program reads a manifest: only well-formed text goes on.
    const auto valid = validUtf8Text (data, size);
    if (! valid)
        return 0;

    CoheraAppUpdater cohera (*valid, nullptr, false);
    MixoraAppUpdater mixora (*valid, "mixora-manifest");

    for (TalmirAppUpdater* updater : { static_cast<TalmirAppUpdater*> (&cohera), static_cast<TalmirAppUpdater*> (&mixora) })
    {
        updater->readManifestVersion();
        updater->isUpToDate();
        updater->updateDownloadUrl();

        const auto digest = updater->getPackageDigest();
        if (digest.isNotEmpty() && (digest.length() != 64 || ! digest.containsOnly ("0123456789abcdef")))
            std::abort();
    }
    return 0;
}
