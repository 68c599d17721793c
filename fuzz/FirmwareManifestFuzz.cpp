// Any bytes as the three update manifests: the bounded reader, the newest versions and the download
// addresses of every product come out without faulting, recursing without bound or allocating what
// the text claims. The first byte chooses the channel flags and whether the source is online.
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <sync/BoundedJson.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const auto flags = data[0];
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 1), static_cast<int> (size - 1));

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
