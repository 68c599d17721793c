#pragma once

#include <devices/SendHidCommand.h>
#include <firmware/catalogue/FirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/** Writes new firmware into the maker's wired USB devices through their HID interface. The generic
    updater makes one for a device, sets its deviceId (which asks the firmware source for the
    device's firmware), has it select the firmware and starts it; a state machine stepped on the
    worker then talks to the device in short command and reply exchanges and sends the image in
    blocks.

    Two kinds of device: one with an update mode (its supported-device row names an update-mode
    product id) is reset, leaves the bus, comes back under the update-mode id, is written, reset
    again and comes back under its own id; an in-place device (no update mode) takes the firmware
    without leaving the bus, announced by the image length instead of block erases. A device that
    comes back is known by its serial number alone, never by its device id; its new id is adopted as
    deviceId.

    Commands (report 2, a 9-byte payload padded by the registry): 'I' query (block length), 'W'
    image length (in-place devices), 'E' erase block, 'U' (old update-mode firmware), 'R' reset
    (report 2 or 0 by product and version); blocks go on report 3, exactly block-length bytes, the
    last one padded with 0xFF. Each command holds the registry's exchange lock until its reply.

    Nothing is written before the image has passed the raw family check and is known to be for the
    device's product (the product it was taken for, or one that reads the same firmware); otherwise
    both images are dropped and the update fails without a byte sent. Every wait ends at a watchdog
    of watchdogMs from the last of construction, start, the 2 s pause after the second image and the
    clearing of paused, so an unplugged device fails the update, never holds it.

    Threads: constructor, selectFirmware, start and the slots run on the message thread; useTimeSlice
    on the worker, which changes no observable member: progress, message and the finish are posted.
    The step and the paused copy are atomic; the device id the worker reads is an atomic copy of
    deviceId; the serial is replaced and read under a small lock. The images and their lengths are
    set on the message thread only while no update runs, and read by the worker only while one does. */
class DefaultFirmwareUpdater : public FirmwareUpdater, public juce::TimeSliceClient
{
public:
    /** The machine's steps. */
    enum Step : int
    {
        idle = 0,
        waitingForFirmware = 1,     // the firmware source fetches the firmware
        waitingInNormalMode = 2,    // for the device, with the remembered serial
        resettingToUpdateMode = 3,
        waitingInUpdateMode = 4,
        querying = 5,               // 'I', and 'W' for an in-place device
        updatingLoader = 6,         // 'U' for a device whose update-mode firmware is old
        waitingAfterLoaderCommand = 7,
        sendingSecondImage = 8,
        waitingAfterSecondImage = 9,
        pausingAfterSecondImage = 10,
        sendingMainImage = 11,      // and the reset back into normal mode
        waitingForReturn = 12,
        failed = 13,
        succeeded = 14
    };

    static constexpr int stepIntervalMs = 500;
    static constexpr int pauseAfterSecondImageMs = 2000;
    static constexpr std::uint32_t watchdogMs = 20000;
    static constexpr std::uint32_t replyWaitMs = 250;
    static constexpr std::uint32_t blockReplyWaitMs = 500;
    static constexpr std::uint8_t commandReportId = 2;
    static constexpr std::uint8_t blockReportId = 3;
    static constexpr std::size_t commandPayloadSize = 9;

    /** The registry and the worker are not owned and outlive this; firmware may be null (nothing is
        fetched); clock null: the system's. */
    DefaultFirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                            platform::clock::Clock* clock = nullptr);
    /** Leaves the worker (waiting for a step that runs), then releases the device and the images. */
    ~DefaultFirmwareUpdater() override;

    void start() override;
    void selectFirmware (int deviceId) override;
    /** Nothing: a wired device has one part. */
    void updateAllParts() override {}

    int useTimeSlice() override;

    /** The current step (any thread). */
    int getStep() const noexcept { return step.load(); }

    /** The state reported for a step on stateChanged and finished. */
    static State displayStateOf (int step) noexcept;

    /** The report id of 'R' for the device: 2 in update mode, for the products whose normal firmware
        reads it there, for product 21 from 1.1.9 and 26 from 2.0.2; 0 (no report id) otherwise. */
    static std::uint8_t resetReportIdFor (const HidDeviceInfo& device);

    /** Whether 'R' waits for a reply (and needs its write to succeed) on this product: the products
        that reset at once are written without waiting. */
    static bool resetWaitsForReply (std::uint16_t productId) noexcept;

    /** The update-mode product id of the first supported-device row of the device's vendor and
        product: SupportedUsbDevice::noUpdateMode for an in-place device, 0 where no row exists (a
        device with an update mode it cannot be found in). */
    static std::uint16_t updateModeProductIdOf (std::uint16_t vendorId, std::uint16_t productId);

    /** Whether the device in update mode runs update-mode firmware old enough to need the second
        image first (the maker's product 27 at 1.0.0 to 1.0.2). */
    static bool needsSecondImage (const HidDeviceInfo& device);

private:
    struct ImageTag
    {
        std::uint16_t vendorId = 0, productId = 0;
    };

    void onDeviceIdChanged (int id);
    void onDeviceAdded (int id);
    void onPausedChanged (bool isPaused);
    void onDownloadStarted();

    void dropImages();
    bool imageFits (const HidDeviceInfo& device) const;
    std::optional<HidDeviceInfo> currentDevice() const;
    bool hasRememberedSerial (const HidDeviceInfo& device) const;
    void setSerial (const juce::String& serialNumber);
    void restartWatchdog();

    int runStep (int current);
    void takeHandle();
    HidCommandResult command (std::uint8_t letter, std::uint16_t argument, std::uint32_t waitMs);
    bool commandAccepted (std::uint8_t letter, std::uint16_t argument = 0);
    bool sendReset (const HidDeviceInfo& device);
    bool transfer (juce::InputStream& image, std::uint32_t length, const HidDeviceInfo& device);
    void finish (int finalStep);
    void postProgress (double value);

    HidDevices& registry;
    juce::TimeSliceThread& worker;
    platform::clock::Clock& clock;

    std::atomic<int> step { idle };
    std::atomic<int> currentDeviceId { -1 };      // deviceId as the worker reads it; written on the message thread
    std::atomic<bool> pausedCopy { false };
    std::atomic<std::uint32_t> watchdogStart { 0 };

    // Message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::InputStream> mainImage, secondImage;
    std::uint32_t mainImageLength = 0, secondImageLength = 0;
    ImageTag imageTag;                            // the device the images were taken for
    std::atomic<bool> inPlace { false };

    mutable std::mutex serialLock;
    juce::String serial;                          // of the device being written; under serialLock

    // Worker only (and the destructor once it has left the worker).
    HidDevices::DeviceHandle handle;
    std::array<std::uint8_t, commandPayloadSize> reply {};
    std::uint16_t blockLength = 0;
    bool secondImageSent = false;                 // in this update; a second round fails it

    sigslot::scoped_connection deviceAddedConnection;

    JUCE_DECLARE_NON_COPYABLE (DefaultFirmwareUpdater)
};
