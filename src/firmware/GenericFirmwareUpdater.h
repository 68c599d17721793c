#pragma once

#include <firmware/catalogue/FirmwareUpdater.h>
#include <platform/clock/Clock.h>
#include <platform/volumes/VolumeSystem.h>

#include <array>
#include <cstdint>
#include <memory>

class HidDevices;

/** The one firmware updater the rest of the program holds (the engine makes it; the firmware window,
    the firmware watcher and the device session use it). It never talks to a device itself: whenever
    its deviceId changes it looks the device up, makes the model updater of that device's vendor and
    product (modelUpdaterFor), ties the model's signals and properties to its own and from then on
    forwards start, selectFirmware and updateAllParts to it. It owns the "Firmware Updater" worker on
    which every model updater steps.

    Setting deviceId starts the model's own work: it asks the firmware source for the device's
    firmware; when none is fetched, selectFirmware, firmwareReady and so start all run before the
    setter returns, and otherwise once the download has finished. While a model exists this updater
    mirrors it: progress, message and deviceId follow the model's (a model's own id change after the
    device came back under another id is stored here without a signal, so no new model is made),
    stateChanged and stateNotice are re-emitted, and the model's finished reaches listeners posted,
    after deviceId has gone back to -1 and flashMode to Latest. Without a model (no device, no
    firmware source, a product without an updater) start answers finished(Failed) at once.

    Message thread: the model updaters post their changes there, and the firmware source posts its
    download signals there. No lock is held here. */
class GenericFirmwareUpdater : public FirmwareUpdater
{
public:
    /** The model updaters of the device families, by the table of modelUpdaterFor. */
    enum class ModelUpdaterType
    {
        none,
        quibrel,          // the second vendor's 61 (second-vendor variant) and the maker's 99
        wired,            // DefaultFirmwareUpdater
        penrik2,
        ota,
        dravel2,          // the consoles, through their storage volume
        betrin,
        kestal,
        penrik3,
        nolvar,
        jastelII
    };

    /** The registry is that of the devices to update; firmware null: no firmware source, and so no
        model updater. volumes: where the consoles' update volumes are found (null: the machine's);
        clock: the model updaters' (null: the system's). */
    GenericFirmwareUpdater (HidDevices& registry, FirmwareDataOTA* firmware, platform::VolumeSystem* volumes = nullptr,
                            platform::clock::Clock* clock = nullptr);
    /** Leaves the worker, deletes the model updater, drops the connections, then stops the worker. */
    ~GenericFirmwareUpdater() override;

    /** The model's start with this updater's flashMode; without a model, finished(Failed) at once. */
    void start() override;
    /** The model's; nothing without one. */
    void selectFirmware (int deviceId) override;
    /** The model's; nothing without one. */
    void updateAllParts() override;

    /** The model updater of the device in deviceId; null when none. */
    FirmwareUpdater* getModelUpdater() const noexcept { return modelUpdater.get(); }

    /** Which model updater a device of this vendor and product gets. Only the maker's and the second
        vendor's devices have one. */
    static ModelUpdaterType modelUpdaterFor (std::uint16_t vendorId, std::uint16_t productId) noexcept;

    /** Whether the second vendor's variant of the Quibrel updater serves the device (the second
        vendor's 61); false for the maker's 99. */
    static bool isSecondVendorVariant (std::uint16_t vendorId, std::uint16_t productId) noexcept;

    /** The thread every model updater steps on. */
    juce::TimeSliceThread& getWorker() noexcept { return *worker; }

private:
    enum Connection
    {
        downloadStartedConnection,
        downloadFinishedConnection,
        downloadProgressConnection,
        downloadNotNeededConnection,
        modelProgressConnection,
        modelMessageConnection,
        modelDeviceIdConnection,
        modelStateChangedConnection,
        modelFinishedConnection,
        modelStateNoticeConnection,
        numConnections
    };

    void chooseUpdater (int id);
    std::unique_ptr<FirmwareUpdater> makeModelUpdater (ModelUpdaterType type, std::uint16_t vendorId, std::uint16_t productId);
    void onDownloadStarted();
    void onDownloadFinished();
    void onPausedChanged (bool isPaused);
    void disconnectAll();

    HidDevices& registry;
    std::unique_ptr<platform::VolumeSystem> ownVolumes;   // the machine's, when none is given
    platform::VolumeSystem& volumes;     // for the consoles' updater
    platform::clock::Clock* const clock;
    std::unique_ptr<juce::TimeSliceThread> worker;
    std::unique_ptr<FirmwareUpdater> modelUpdater;
    std::array<sigslot::scoped_connection, numConnections> connections;

    JUCE_DECLARE_NON_COPYABLE (GenericFirmwareUpdater)
};
