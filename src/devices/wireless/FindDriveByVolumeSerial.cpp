#include "FindDriveByVolumeSerial.h"

juce::String findDriveByVolumeSerial (platform::VolumeSystem& volumes, const juce::String& serialText)
{
    // More than eight digits keep the last eight, as a 32-bit number shifted digit by digit would.
    std::uint32_t wanted = 0;
    for (auto p = serialText.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit >= 0)
            wanted = (wanted << 4) | static_cast<std::uint32_t> (digit);
    }

    // 0 is what an unreadable volume would have been taken for: it names no volume.
    if (wanted == 0)
        return {};

    for (const auto& volume : volumes.listVolumes())
        if (const auto serial = volumes.volumeSerial (volume.root); serial && *serial == wanted)
            return volume.root.getFullPathName();
    return {};
}
