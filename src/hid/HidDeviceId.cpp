/*
 * Hashes ids and serial number into one int; the "#" separators keep ids 1 and 23 apart from 12
 * and 3.
 */
#include "HidDeviceId.h"

int makeHidDeviceId (std::uint16_t vendorId, std::uint16_t productId, const juce::String& serialNumber)
{
    const auto text = juce::String (vendorId) + "#" + juce::String (productId) + "#" + serialNumber;

    std::uint32_t h = 0x84222325u;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        h ^= static_cast<std::uint8_t> (*p);
        // Unsigned multiplication wraps, which is what keeps the hash at 32 bits.
        h *= 0x1B3u;
    }
    return static_cast<int> (h);
}
