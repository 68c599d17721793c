#pragma once

#include "FirmwareVersion.h"

#include <juce_core/juce_core.h>

/** The firmware data service: the newest firmware of each product, from the manifests while online.
    Until the firmware images are built in, an offline service knows no version (0.0.0). */
class FirmwareDataOTA
{
public:
    FirmwareDataOTA (bool online, const juce::String& devicesManifest, const juce::String& appManifest,
                     const juce::String& consoleManifest, bool betaChannel, bool closedBetaChannel);

    virtual ~FirmwareDataOTA() = default;

    /** The newest firmware known for the product; 0.0.0 when none is. */
    virtual FirmwareVersion getLatestVersion (std::uint16_t productId) const;

    bool isOnline() const noexcept { return online; }

private:
    bool online;
    juce::StringArray manifests;   // in fetch order

    JUCE_DECLARE_NON_COPYABLE (FirmwareDataOTA)
};
