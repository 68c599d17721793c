#pragma once

#include "WirelessFirmwareUpdater.h"

#include <memory>

/** The wireless updater of the Kestal kits: transmitter 86 and receiver 88. A pass opens the session ('O'
    with parameter 1), prepares the radio chip ('h') and writes its image where it differs (through the
    unit's own firmware, without a RAM loader), uploads the application image, waits with busy progress
    and applies. The archive is the one fetched for the unit's product when the firmware source is
    online and holds one, else the model's built-in one; it is replaced only while no update runs.
    Threads as WirelessFirmwareUpdater. */
class KestalFirmwareUpdater : public WirelessFirmwareUpdater
{
public:
    static constexpr std::uint16_t transmitterProductId = 86;
    static constexpr std::uint16_t receiverProductId = 88;

    /** As WirelessFirmwareUpdater; no archive until selectFirmware. */
    KestalFirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                          platform::clock::Clock* clock = nullptr);
    /** Leaves the worker, then frees the archive. */
    ~KestalFirmwareUpdater() override;

    /** The unit's kind, then the archive; always ends with firmwareReady. */
    void selectFirmware (int deviceId) override;

    bool acceptsDevice (int deviceId) override;
    juce::StringArray appImageTx() override;
    juce::StringArray appImageRx() override;
    juce::ZipFile* firmwareArchive() override { return archive.get(); }

private:
    // The message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::ZipFile> archive;

    JUCE_DECLARE_NON_COPYABLE (KestalFirmwareUpdater)
};
