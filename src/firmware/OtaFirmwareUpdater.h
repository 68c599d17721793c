#pragma once

#include <firmware/catalogue/FirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/** Writes new firmware into the maker's microphone that takes it over the air of its USB link: product
    35, which takes the image as a stream of large packets with a running byte count it acknowledges,
    then restarts under the same product id. After the restart the registry is made to forget the
    device, and the update ends once it is present again with the same serial number.

    Wire format (little-endian): the start 'W' with the image length in bytes 1-4 on report 2, one
    exchange with its 12-byte reply ('W', 'A'); data on report 4, 1026 bytes: the chunk length n
    (at most 1024) in bytes 0-1 and n image bytes from byte 2, zeros after; after every chunk but the
    last an acknowledgement 'C' whose bytes 6-9 hold the bytes received so far; after the last chunk
    the completion ('W', 'A'); then the restart 'R' on report 2, unanswered.

    Nothing is written before the image has passed the raw family check and is known to be for the
    device's product. Step 4 is tried four times in all; every wait ends at a watchdog of watchdogMs
    from the last of construction, start, a retry and the finish, so an unplugged device fails the
    update, never holds it.

    Threads: constructor, selectFirmware, start and the slots run on the message thread; useTimeSlice
    on the worker, which changes no observable member: progress, message and the finish are posted.
    The step is atomic; the device id the worker reads is an atomic copy of deviceId; the serial is
    replaced and read under a small lock. The image is set on the message thread only while no update
    runs, and read by the worker only while one does. */
class OtaFirmwareUpdater : public FirmwareUpdater, public juce::TimeSliceClient
{
public:
    /** The machine's steps. */
    enum Step : int
    {
        idle = 0,
        waitingForFirmware = 1,
        waitingForDevice = 2,     // present, with the remembered serial
        opening = 3,
        transferring = 4,         // and the restart
        waitingForReturn = 5,
        failed = 6,
        succeeded = 7
    };

    static constexpr std::uint16_t productId = 35;
    static constexpr int stepIntervalMs = 500;
    static constexpr int openWaitMs = 1000;
    static constexpr std::uint32_t watchdogMs = 20000;
    static constexpr int maxAttempts = 4;
    static constexpr std::uint32_t startReplyWaitMs = 250;
    static constexpr std::uint32_t acknowledgementWaitMs = 5000;
    static constexpr std::uint32_t completionWaitMs = 2000;
    static constexpr std::uint32_t removalWaitMs = 1000;
    static constexpr std::uint8_t commandReportId = 2;
    static constexpr std::uint8_t dataReportId = 4;
    static constexpr std::size_t commandBytes = 12;
    static constexpr std::size_t acknowledgementBytes = 15;
    static constexpr std::size_t dataReportBytes = 1026;
    static constexpr std::size_t maxChunkBytes = 1024;

    /** The registry and the worker are not owned and outlive this; firmware may be null (nothing is
        fetched); clock null: the system's. */
    OtaFirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                        platform::clock::Clock* clock = nullptr);
    /** Leaves the worker (waiting for a step that runs), then releases the device and the image. */
    ~OtaFirmwareUpdater() override;

    void start() override;
    void selectFirmware (int deviceId) override;
    /** Nothing: the device has one part. */
    void updateAllParts() override {}

    int useTimeSlice() override;

    /** The current step (any thread). */
    int getStep() const noexcept { return step.load(); }

    /** The state reported for a step on stateChanged and finished. */
    static State displayStateOf (int step) noexcept;

    /** The byte count of an acknowledgement report (bytes 6-9, little-endian) when its byte 0 is 'C'
        and it is long enough to hold them; nothing otherwise. */
    static std::optional<std::uint32_t> acknowledgedCount (const std::uint8_t* report, std::size_t length) noexcept;

private:
    struct ImageTag
    {
        std::uint16_t vendorId = 0, productId = 0;
    };

    void onDeviceIdChanged (int id);
    void onDownloadStarted();

    bool imageFits (const HidDeviceInfo& device) const;
    bool isTheDevice (const std::optional<HidDeviceInfo>& device) const;
    void setSerial (const juce::String& serialNumber);
    void restartWatchdog();

    int runStep (int current);
    bool attempt();
    bool transfer();
    bool awaitAcknowledgement (std::uint32_t sent);
    void finish (int finalStep);

    HidDevices& registry;
    juce::TimeSliceThread& worker;
    platform::clock::Clock& clock;

    std::atomic<int> step { idle };
    std::atomic<int> currentDeviceId { -1 };
    std::atomic<std::uint32_t> watchdogStart { 0 };
    std::atomic<bool> removed { false };

    // Message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::InputStream> image;
    std::uint32_t imageLength = 0;
    ImageTag imageTag;

    mutable std::mutex serialLock;
    juce::String serial;   // under serialLock

    // Worker only (and the destructor once it has left the worker).
    HidDevices::DeviceHandle handle;
    std::array<std::uint8_t, commandBytes> reply {}, command {};
    std::array<std::uint8_t, acknowledgementBytes> acknowledgement {};
    int retries = 0;


    JUCE_DECLARE_NON_COPYABLE (OtaFirmwareUpdater)
};
