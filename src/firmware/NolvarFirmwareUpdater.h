#pragma once

#include <firmware/catalogue/FirmwareUpdater.h>
#include <firmware/catalogue/FirmwareVersion.h>
#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** Updates a Nolvar kit: a receiver on USB (106, and the camera receivers 125 and 129) with the two
    transmitters it reaches by radio, or a transmitter on USB alone (105). The transmitters that report
    an older version than the newest known are updated first, then the receiver; each target is told
    to start ('T' n and '5' readiness polls for a transmitter, 'O' for the receiver), is sent its
    board's image in blocks (report 0x41 for a transmitter, 7 for the receiver), is restarted ('R')
    and waited for. A failed target is retried after a restart; a transmitter is passed over after
    three tries, and five failures in all end the update.

    The images come from a ZIP archive, one entry per board ("nolvar_tx", "nolvar_rx", "nolvar_crx",
    "nolvar_camrx"): the one fetched for this product, else the built-in one. The archive must pass
    the ZIP check and the board's entry must exist, be non-empty and within the entry bound before
    the first command of a target; otherwise the update fails with nothing sent. A last piece shorter
    than a block goes as one whole block, zero-filled behind its bytes; the transfer succeeds only
    when every byte was taken (or the device ended it with 'D' or 'R').

    Threads: constructor, start, selectFirmware, updateAllParts and the slots on the message thread;
    useTimeSlice on the worker, which posts every observable change. The state, the paused copy and
    the last-activity time are atomic; the serial is replaced and read under a small lock. The
    archive and the target list are set on the message thread only while no update runs. */
class NolvarFirmwareUpdater : public FirmwareUpdater, public juce::TimeSliceClient
{
public:
    /** The machine's states. */
    enum Step : int
    {
        idle = 0,
        waitingForFirmware = 1,   // the firmware source fetches the archive
        waitingForDevice = 2,
        startingTarget = 3,
        sendingImage = 4,
        waitingAfterRestart = 5,  // the target was restarted
        waitingForReturn = 6,     // for the device to come back
        failed = 7,
        succeeded = 8
    };

    /** The targets, in update order. */
    enum Target : int
    {
        transmitter1 = 0,
        transmitter2 = 1,
        receiver = 2
    };

    static constexpr int stepIntervalMs = 1000;
    static constexpr std::uint32_t waitLimitMs = 108000;
    static constexpr int versionWaitMs = 2000;
    static constexpr int maxVersionWaits = 5;
    static constexpr int receiverRestartWaitMs = 15000;
    static constexpr int transmitterRestartWaitMs = 3000;
    static constexpr std::uint32_t queryWaitMs = 2000;
    static constexpr std::uint32_t commandWaitMs = 5000;
    static constexpr int readinessPolls = 6;
    static constexpr std::uint32_t blockAnswerWindowMs = 4000;
    static constexpr int blockAnswerReadMs = 2000;
    static constexpr std::uint8_t transmitterBlockReportId = 0x41;
    static constexpr std::uint8_t receiverBlockReportId = 7;
    static constexpr std::size_t blockAnswerBytes = 8;
    static constexpr std::uint16_t transmitterProductId = 105;

    /** The registry and the worker are not owned and outlive this; firmware may be null (nothing is
        fetched, only the built-in archive is used); clock null: the system's. */
    NolvarFirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                           platform::clock::Clock* clock = nullptr);
    /** Leaves the worker (waiting for a step that runs), then releases the archive and the device. */
    ~NolvarFirmwareUpdater() override;

    void start() override;
    void selectFirmware (int deviceId) override;
    /** The next start updates both transmitters and the receiver without asking their versions. */
    void updateAllParts() override;

    int useTimeSlice() override;

    /** The current state (any thread). */
    int getStep() const noexcept { return step.load(); }
    /** The targets of the update that runs or ran last, in order (message thread, between steps). */
    std::vector<int> getTargets() const { return targets; }

    /** The state reported for an internal state on stateChanged and finished. */
    static State displayStateOf (int step) noexcept;

    /** Whether the product is updated by this class. */
    static bool isNolvarProduct (std::uint16_t productId) noexcept;

    /** The board name whose archive entry a target takes on a device of this product. */
    static const char* boardNameFor (int target, std::uint16_t productId) noexcept;

    /** The block length of a target on a device running firmware version. */
    static std::uint32_t blockLengthFor (int target, FirmwareVersion version) noexcept;

    /** The version a 'U' reply carries (reply bytes after the report id; the word in bytes 2..5,
        little-endian, its low 16 bits major.minor.patch as 8.4.4 bits). Nothing when the reply is
        shorter than the word; 0.0.0 means the transmitter reports no version. */
    static std::optional<FirmwareVersion> versionFromReply (const std::uint8_t* reply, std::size_t length) noexcept;

    /** What an 8-byte block answer says. */
    struct BlockAnswer
    {
        enum Kind
        {
            other,      // neither an end nor an acceptance
            ended,      // 'S': the update ended with status
            accepted    // 'A' or 'C'
        };
        Kind kind = other;
        std::uint8_t status = 0;         // for ended
        std::uint32_t nextOffset = 0;    // for accepted: bytes 2..5, big-endian (the receiver's)
    };

    /** Reads a block answer (the bytes after the report id); a short answer is other. */
    static BlockAnswer readBlockAnswer (const std::uint8_t* answer, std::size_t length) noexcept;

    /** The board's image from an archive held as bytes: the ZIP check, then the first entry whose name
        holds the board name, non-empty and within the entry bound. Nothing otherwise. */
    static std::optional<juce::MemoryBlock> findBoardImage (const void* archive, std::size_t length, const char* boardName);

private:
    void onDeviceIdChanged (int id);
    void onPausedChanged (bool isPaused);
    void onDownloadStarted();

    bool isEligible (const std::optional<HidDeviceInfo>& device) const;
    bool isSameDevicePresent() const;
    void setSerial (const juce::String& serialNumber);
    void touch();

    int runStep (int current);
    int advanceAfterFailure();
    void advanceTarget();
    bool hasTarget (int target) const;

    bool loadImage();
    bool beginTarget();
    bool sendImage();
    bool sendImageBlock (const std::uint8_t* block, std::uint32_t length, std::uint8_t& status, bool& ended);
    bool rebootDevice();
    bool transmitterHasVersion (int n);
    bool transmitterNeedsUpdate (int n);
    std::optional<FirmwareVersion> queryTransmitterVersion (int n);
    bool sendWirelessValueCommand (std::uint8_t command, std::uint8_t value);
    void claimDevice();
    void finish (int finalStep);
    void postProgress (double value);

    HidDevices& registry;
    juce::TimeSliceThread& worker;
    platform::clock::Clock& clock;

    std::atomic<int> step { idle };
    std::atomic<bool> pausedCopy { false };
    std::atomic<std::uint32_t> lastActivity { 0 };
    std::atomic<int> currentDeviceId { -1 };     // deviceId as the worker reads it

    mutable std::mutex serialLock;
    juce::String serial;                         // of the device being updated; under serialLock

    // Message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::ZipFile> archive;
    std::vector<int> targets;
    bool presetTargets = false;

    // The worker's (and start's, before the worker has it).
    HidDevices::DeviceHandle handle;
    int failures = 0, targetTries = 0, versionWaits = 0;
    int target = receiver;
    std::uint32_t sentOffset = 0;
    std::array<std::uint8_t, 16> reply {};
    juce::MemoryBlock image;                     // the current target's image
    double sentProgress = 0.0;                   // the progress the worker posted last


    JUCE_DECLARE_NON_COPYABLE (NolvarFirmwareUpdater)
};
