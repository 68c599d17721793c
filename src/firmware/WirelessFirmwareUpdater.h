#pragma once

#include "WirelessUnitLink.h"

#include <firmware/catalogue/FirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/** Updates one unit of a wireless kit (a transmitter or a receiver plugged in over USB). Each update
    is a pass of up to three writes: the main processor's and the radio chip's images, checked region
    by region and written only where they differ, through a loader the updater first places in the
    unit's RAM (or through the unit's own firmware for models without one), then the application
    image, uploaded page by page; then the new firmware is applied and the unit awaited. A model may
    ask for a second pass (units that first need a bridge release).

    What a model writes and where its images come from are the hooks below, which each kit's model
    updater overrides; the messages on the wire are WirelessUnitLink's.

    Time limits: the steps that wait for the unit (findingUnit, waitingForLoader, applying, confirming)
    fail after stepLimitMs from the step clock's last restart (start, every reboot, the loader images
    sent, each write attempt, the switch to the new firmware, the apply command, the end of a pass, and
    the end of a pause). Failed handshakes, loader transfers, checks, writes and uploads are counted over
    the whole update (a second pass starts again at 0); the sixth ends it with Failed. A unit that
    comes back with another serial number is not the unit being updated.

    Threads: constructor, start, selectFirmware and the slots on the message thread; useTimeSlice
    (and with it every hook but acceptsDevice) on the worker, which never touches an observable: every
    change of progress, message and device id is posted, and so is the finish. The step, the paused
    copy and the step clock are atomic; the serial number is replaced and read under a small lock; the
    unit's device id the worker uses is the link's atomic one. Models replace their archives only while
    no update runs (isRunning false). */
class WirelessFirmwareUpdater : public FirmwareUpdater, public juce::TimeSliceClient
{
public:
    /** The machine's steps. */
    enum Step : int
    {
        idle = 0,
        waitingForFirmware = 1,     // the firmware source is fetching
        findingUnit = 2,            // time limit
        handshake = 3,
        waitingForRestart = 4,      // product 110 restarts after its handshake
        sendingLoader = 5,
        waitingForLoader = 6,       // time limit
        writingMain = 7,
        writingRadio = 8,
        uploadingApplication = 9,
        applying = 10,              // time limit
        confirming = 11,            // time limit
        failed = 12,                // ends the pass
        done = 13                   // ends the pass
    };

    static constexpr int stepWaitMs = 1000;
    static constexpr int restartWaitMs = 6000;        // after a first reboot, and after product 110's handshake
    static constexpr int endOfPassWaitMs = 500;
    static constexpr int busyApplyWaitMs = 4000;
    static constexpr std::uint32_t stepLimitMs = 16500;
    static constexpr int maxRetries = 5;              // failures tolerated in one update; the next one ends it
    static constexpr std::uint32_t prepareRadioWaitMs = 5000;
    static constexpr std::uint32_t applyReplyWaitMs = 2000;

    /** The registry and the worker are not owned and outlive this; firmware may be null (nothing is
        fetched); clock null: the system's. */
    WirelessFirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                             platform::clock::Clock* clock = nullptr);
    /** Leaves the worker (waiting for a step that runs), then releases the unit. A model's destructor
        calls leaveWorker first, before it frees the archives the steps read. */
    ~WirelessFirmwareUpdater() override;

    /** Begins the update of the unit in deviceId; an update that runs is left alone. */
    void start() override;
    /** The part every model runs first: the unit's kind by its product (unchanged for an absent
        unit). Models then load their archive and emit firmwareReady. */
    void selectFirmware (int deviceId) override;
    /** Nothing: a pass writes what differs. */
    void updateAllParts() override {}

    int useTimeSlice() override;

    // ---- the hooks of a model
    /** The device is present and is one of the model's products. */
    virtual bool acceptsDevice (int deviceId) = 0;
    /** Name parts of the archive entries (the first entry whose name holds every part). */
    virtual juce::StringArray radioImageRx();
    virtual juce::StringArray radioImageTx();
    virtual juce::StringArray appImageRx() { return {}; }
    virtual juce::StringArray appImageTx() { return {}; }
    virtual juce::StringArray mainImageRx();
    virtual juce::StringArray mainImageTx();
    /** The archive that holds the images (checked as a ZIP of its family), or null. */
    virtual juce::ZipFile* firmwareArchive() = 0;
    /** The session opens with 'S' before 'O'. */
    virtual bool sendsSelectFirst() { return false; }
    /** 'O' carries the parameter byte 1. */
    virtual bool opensWithParameter() { return true; }
    /** The main processor and the radio chip are written through the RAM loader. */
    virtual bool usesRamLoader() { return false; }
    /** 'h' goes before the radio chip's image. */
    virtual bool preparesRadio() { return true; }
    /** Busy progress and a wait of busyApplyWaitMs before applying. */
    virtual bool waitsBeforeApply() { return true; }
    /** When a pass ends, the whole update runs again. */
    virtual bool needsSecondPass() { return false; }
    /** The unit is restarted once before the handshake. */
    virtual bool rebootsFirst() { return false; }
    /** The unit has been found, before the handshake. */
    virtual void onDeviceReady() {}
    /** Before the images of writingMain and writingRadio are looked up. */
    virtual void onImagesChosen (int /*unitKind*/) {}
    /** At the end of each pass; again: a second pass follows. */
    virtual void onPassEnded (bool /*again*/) {}

    /** The state reported for a step on stateChanged and finished. */
    static State mapWirelessState (int step) noexcept;
    /** The unit kind of a product: 1 transmitter, 0 receiver, 2 other. */
    static int unitKindOf (std::uint16_t productId) noexcept;

    /** The current step (any thread). */
    int getStep() const noexcept { return step.load(); }
    /** 1 transmitter, 0 receiver, 2 other (message thread, while no update runs). */
    int getUnitKind() const noexcept { return link.getUnitKind(); }
    /** Failures counted in the update that runs (worker, or while it does not run). */
    int getRetries() const noexcept { return retries; }

protected:
    /** Whether an update runs (a step past waiting for firmware). */
    bool isRunning() const noexcept;

    /** The device id of the unit the steps talk to (it follows a unit that comes back under another
        id). Any thread. */
    int unitDeviceId() const noexcept { return link.getTargetId(); }

    /** The unit in the link's device id is present with the serial number seen when it was chosen. */
    bool isSameDevicePresent();

    /** The archive for the device: the stream fetched for its product when the device is present, the
        source is online and holds one, else builtIn; null unless it passes the ZIP family check. */
    std::unique_ptr<juce::ZipFile> openArchive (const std::optional<HidDeviceInfo>& device, std::unique_ptr<juce::InputStream> builtIn);

    /** Removes the client from the worker, waiting for a step that runs. */
    void leaveWorker();

    HidDevices& registry;
    platform::clock::Clock& clock;

private:
    void onDeviceIdChanged (int id);
    void onPausedChanged (bool value);
    void onDownloadStarted();

    juce::String currentSerial() const;
    void setSerial (const juce::String& serialNumber);
    void restartStepClock();
    void postProgress (double value);
    void addProgress (double delta);

    int runStep (int current);
    int findUnit();
    int shakeHands();
    int waitForRestart();
    int sendLoader();
    int waitForLoader();
    int writeThroughLoader (bool radio);
    int uploadApplication();
    int apply();
    int confirm();
    int endPass (int endingStep);
    /** A failed attempt of a step that restarts from the handshake: counted, then the unit rebooted
        and looked for again, until the failures run out. */
    int retryFromStart();

    juce::TimeSliceThread& worker;
    WirelessUnitLink link;

    std::atomic<int> step { idle };
    std::atomic<bool> pausedCopy { false };
    std::atomic<std::uint32_t> stepStart { 0 };

    mutable std::mutex serialLock;
    juce::String serialNumber;   // under serialLock

    // The worker while an update runs; start (message thread) before it does.
    int retries = 0;
    bool rebootPending = true;

    JUCE_DECLARE_NON_COPYABLE (WirelessFirmwareUpdater)
};
