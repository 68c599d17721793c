// Any bytes as the three update manifests: the bounded reader, the newest versions and the download
// addresses of every product come out without faulting, recursing without bound or allocating what
// the text claims. The first byte chooses the channel flags and whether the source is online.
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <sync/BoundedJson.h>
#include <sync/ValidatedText.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // As the program reads a manifest: only well-formed text goes on.
    const auto flags = data[0];
    const auto valid = validUtf8Text (data + 1, size - 1);
    if (! valid)
        return 0;
    const auto& text = *valid;

    juce::var parsed;
    parseBoundedJson (text, parsed);

    FirmwareDataOTA source ((flags & 1) != 0, text, text, text, (flags & 2) != 0, (flags & 4) != 0, nullptr, false);
    for (int productId = 0; productId <= 130; ++productId)
    {
        const auto id = static_cast<std::uint16_t> (productId);
        source.getLatestVersion (id);
        source.usesBuiltInImage (id);
        source.updateDownloadUrls (id);
    }
    return 0;
}
