// Any bytes as a digest text and an archive: the comparison never faults and leaves the archive at
// its start. The first byte gives the digest text's length.
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <sync/ValidatedText.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const auto digestLength = std::min<std::size_t> (data[0], size - 1);
    // As the program reads a digest file: text that is not well-formed counts as empty.
    const auto digest = validUtf8Text (data + 1, digestLength).value_or (juce::String());
    juce::MemoryInputStream archive (data + 1 + digestLength, size - 1 - digestLength, false);

    FirmwareDataOTA::verifyArchiveDigest (digest, archive);
    if (archive.getPosition() != 0)
        std::abort();
    return 0;
}
