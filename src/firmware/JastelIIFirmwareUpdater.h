#pragma once

#include "WirelessFirmwareUpdater.h"

#include <memory>

/** The wireless updater of the Jastel II kits: transmitter 110 and receiver 112. Each unit is
    restarted once before its handshake, the transmitter restarts again after it, and neither unit takes
    the confirming '7'. A pass opens the session ('O' with parameter 1), prepares the radio chip ('h') and writes its image where it differs (through the
    unit's own firmware, without a RAM loader), uploads the application image, waits with busy progress
    and applies. The archive is the one fetched for the unit's product when the firmware source is
    online and holds one, else the model's built-in one; it is replaced only while no update runs.
    Threads as WirelessFirmwareUpdater. */
class JastelIIFirmwareUpdater : public WirelessFirmwareUpdater
{
public:
    static constexpr std::uint16_t transmitterProductId = 110;
    static constexpr std::uint16_t receiverProductId = 112;

    /** As WirelessFirmwareUpdater; no archive until selectFirmware. */
    JastelIIFirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                            platform::clock::Clock* clock = nullptr);
    /** Leaves the worker, then frees the archive. */
    ~JastelIIFirmwareUpdater() override;

    /** The unit's kind, then the archive; always ends with firmwareReady. */
    void selectFirmware (int deviceId) override;

    bool acceptsDevice (int deviceId) override;
    juce::StringArray appImageTx() override;
    juce::StringArray appImageRx() override;
    juce::ZipFile* firmwareArchive() override { return archive.get(); }
    bool rebootsFirst() override { return true; }

private:
    // The message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::ZipFile> archive;

    JUCE_DECLARE_NON_COPYABLE (JastelIIFirmwareUpdater)
};
