#pragma once

#include "WirelessFirmwareUpdater.h"

#include <memory>

/** The wireless updater of the stand-alone transmitters: the maker's Quibrel (product 99) and the
    transmitter of the second vendor's product 61 (secondVendor). Built like the other kit models:
    the handshake with 'O' parameter 1, 'h' and the radio chip's image where it differs, the
    application image, a busy wait and applying. The archive is the one fetched for the unit's product
    when the firmware source is online and holds one, else the variant's built-in one; the flash mode
    is not consulted. Threads as WirelessFirmwareUpdater. */
class QuibrelFirmwareUpdater : public WirelessFirmwareUpdater
{
public:
    static constexpr std::uint16_t quibrelProductId = 99;
    static constexpr std::uint16_t secondVendorProductId = 61;

    /** secondVendor: the second vendor's transmitter (true) or the maker's 99 (false). */
    QuibrelFirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware, bool secondVendor,
                            platform::clock::Clock* clock = nullptr);
    /** Leaves the worker, then frees the archive. */
    ~QuibrelFirmwareUpdater() override;

    /** The unit's kind, then the archive; always ends with firmwareReady. */
    void selectFirmware (int deviceId) override;

    /** Present with product 99 or 61, whatever its vendor. */
    bool acceptsDevice (int deviceId) override;
    juce::StringArray appImageTx() override;
    juce::ZipFile* firmwareArchive() override { return archive.get(); }

    bool isSecondVendorVariant() const noexcept { return secondVendor; }

private:
    // The message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::ZipFile> archive;
    const bool secondVendor;

    JUCE_DECLARE_NON_COPYABLE (QuibrelFirmwareUpdater)
};
