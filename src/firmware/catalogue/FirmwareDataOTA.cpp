#include "FirmwareDataOTA.h"

FirmwareDataOTA::FirmwareDataOTA (bool isOnline, const juce::String& devicesManifest, const juce::String& appManifest,
                                  const juce::String& consoleManifest, bool, bool)
    : online (isOnline), manifests { devicesManifest, appManifest, consoleManifest }
{
}

FirmwareVersion FirmwareDataOTA::getLatestVersion (std::uint16_t) const
{
    return {};
}
