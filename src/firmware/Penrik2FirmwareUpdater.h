#pragma once

#include "WirelessFirmwareUpdater.h"

#include <atomic>
#include <memory>

/** The wireless updater of the Penrik 2 kits (transmitters 30 and 45, receivers 31 and 46) and of the
    Penrik 2.5 kits (transmitter 41, receiver 42). A Penrik 2 unit is written through the RAM loader:
    main processor, radio chip, application. One whose firmware is older than 2.0.0 first gets the
    built-in bridge release and then, in a second pass of the same update, the newest firmware; after
    the bridge's switch a 30 or 31 comes back as 45 or 46 with the same serial number. A Penrik 2.5 unit
    skips the loader: 'O' with parameter 1, 'h', the radio chip, the application, a busy wait, applying.

    Archives: the Penrik 2.5 archive for 41 and 42, the Penrik 2 archive for the others (each the one
    fetched for the unit's product when the source is online and holds one, else the built-in one),
    and the built-in bridge archive (never fetched) beside it for a unit that needs the bridge. They
    are replaced only while no update runs. Threads as WirelessFirmwareUpdater: the unit's flags are
    set by start before the update runs and by onDeviceReady on the worker, and read by the worker;
    they are atomic so that a look from the message thread is harmless. */
class Penrik2FirmwareUpdater : public WirelessFirmwareUpdater
{
public:
    /** The oldest firmware that needs no bridge, and the first that takes the new main images. */
    static constexpr std::uint32_t noBridgeVersion = (2u << 16);
    static constexpr std::uint32_t newMainImagesVersion = (1u << 16) | (9u << 8) | 3u;

    /** As WirelessFirmwareUpdater; no archives until selectFirmware. */
    Penrik2FirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                            platform::clock::Clock* clock = nullptr);
    /** Leaves the worker, then frees the archives. */
    ~Penrik2FirmwareUpdater() override;

    /** The unit's kind, then the archives it needs; always ends with firmwareReady. */
    void selectFirmware (int deviceId) override;
    /** Reads the unit's flags, then as WirelessFirmwareUpdater. */
    void start() override;

    /** Present with product 30, 31, 41, 42, 45 or 46. */
    bool acceptsDevice (int deviceId) override;
    juce::StringArray radioImageRx() override;
    juce::StringArray radioImageTx() override;
    juce::StringArray appImageRx() override;
    juce::StringArray appImageTx() override;
    juce::StringArray mainImageRx() override;
    juce::StringArray mainImageTx() override;
    juce::ZipFile* firmwareArchive() override;
    bool sendsSelectFirst() override { return ! is25 && needsBridge; }
    bool opensWithParameter() override { return is25; }
    bool usesRamLoader() override { return ! is25; }
    bool preparesRadio() override { return is25; }
    bool waitsBeforeApply() override { return is25; }
    bool needsSecondPass() override { return bridgePass && ! secondPass; }
    bool rebootsFirst() override { return false; }
    void onDeviceReady() override;
    void onImagesChosen (int unitKind) override;
    void onPassEnded (bool again) override;

    /** Which archives selectFirmware loaded (message thread, while no update runs). */
    bool hasMainArchive() const noexcept { return mainArchive != nullptr; }
    bool hasArchive25() const noexcept { return archive25 != nullptr; }
    bool hasBridgeArchive() const noexcept { return bridgeArchive != nullptr; }

    /** The unit's flags of a product and firmware version. */
    struct UnitFlags
    {
        bool is25 = false;          // a Penrik 2.5 unit
        bool needsBridge = false;   // a Penrik 2 unit older than 2.0.0
        bool atLeast193 = false;    // a Penrik 2 unit at 1.9.3 or later
    };
    static UnitFlags flagsOf (const HidDeviceInfo& device) noexcept;

private:
    void readUnit (int deviceId);

    // The message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::ZipFile> mainArchive, archive25, bridgeArchive;

    std::atomic<bool> bridgePass { false }, secondPass { false };
    std::atomic<bool> is25 { false }, needsBridge { false }, atLeast193 { false };

    JUCE_DECLARE_NON_COPYABLE (Penrik2FirmwareUpdater)
};
