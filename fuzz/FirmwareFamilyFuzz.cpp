// Any bytes as firmware of each family: every check answers without faulting, reads no further than
// the bytes, allocates nothing a header claims, and leaves the stream at its start.
#include <firmware/catalogue/FirmwareFamily.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    for (const auto family : { FirmwareFamily::rawImage, FirmwareFamily::zipArchive, FirmwareFamily::consoleImage })
    {
        juce::MemoryInputStream stream (data, size, false);
        checkFirmwareFamily (family, stream);
        if (stream.getPosition() != 0)
            std::abort();
    }
    return 0;
}
