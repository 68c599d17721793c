#pragma once

#include <firmware/catalogue/FirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>
#include <platform/volumes/VolumeSystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/** Updates the maker's streaming and podcast consoles, which are not written over HID: the console is
    asked ('V') for the serial number of its storage volume, switched ('M') to USB mass storage, its
    volume is found among the mounted ones by that serial, the downloaded archive's digest
    ("archive.md5") and then the archive ("archive.tar.gz") are copied onto it, the volume is ejected
    and the console is told ('U') to install. It then leaves the bus while it installs and comes back
    with the same serial, which ends the update.

    Commands: report 1, the letter and zeros to 63 bytes, one exchange with the next input report of
    any kind within 2000 ms; byte 0 'A' accepts. For 'R', 'M' and 'U' silence counts as accepted; 'V'
    needs a valid report (byte 0 'A', bytes 3-10 not all zero), with up to four further short reads.

    Nothing reaches the console before its firmware was taken for its product and passed the console
    family check; the files copied are those of that firmware's own download, never files left in a
    shared folder. A volume matches only when the console's id is exactly eight hexadecimal digits
    (once its "-" are removed) equal to the volume's serial, letter case aside; a volume whose serial
    cannot be read never matches, so no other drive is written or ejected.

    Threads: constructor, selectFirmware, start and the slots run on the message thread; useTimeSlice
    on the worker, which posts every observable change. The step and the paused copy are atomic; the
    serial and the volume root are replaced and read under a small lock. */
class Dravel2FirmwareUpdater : public FirmwareUpdater, public juce::TimeSliceClient
{
public:
    /** The machine's steps. */
    enum Step : int
    {
        idle = 0,
        waitingForFirmware = 1,
        checking = 2,           // 'V'
        waitingForNoVolume = 3,
        switching = 4,          // ('R' and) 'M'
        waitingForVolume = 5,
        preparingCopy = 6,
        copying = 7,            // and the eject, and 'U'
        installing = 8,         // until the console leaves
        waitingForReturn = 9,
        failed = 10,
        succeeded = 11
    };

    static constexpr int stepIntervalMs = 500;
    static constexpr std::uint32_t volumeWatchdogMs = 30000;
    static constexpr std::uint32_t watchdogMs = 360000;
    static constexpr std::uint32_t replyWaitMs = 2000;
    static constexpr std::uint32_t volumeRetryWaitMs = 250;
    static constexpr int volumeRetries = 4;
    static constexpr int secondCheckPauseMs = 2000;
    static constexpr int ejectPauseMs = 1000;
    static constexpr double installDurationMs = 150000.0;
    static constexpr std::uint8_t commandReportId = 1;
    static constexpr std::size_t commandBytes = 63;
    static constexpr int copyChunkBytes = 4096;
    static constexpr int copyBufferBytes = 16384;

    /** The registry, the worker and the volumes are not owned and outlive this; firmware may be null
        (nothing is fetched); clock null: the system's. */
    Dravel2FirmwareUpdater (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* firmware,
                            platform::VolumeSystem& volumes, platform::clock::Clock* clock = nullptr);
    /** Leaves the worker (waiting for a step that runs), then releases the console and the firmware. */
    ~Dravel2FirmwareUpdater() override;

    void start() override;
    void selectFirmware (int deviceId) override;
    /** Asks for a reset just before the next switch to mass storage. */
    void updateAllParts() override;

    int useTimeSlice() override;

    /** The current step (any thread). */
    int getStep() const noexcept { return step.load(); }

    /** The state reported for a step on stateChanged, stateNotice and finished. */
    static State displayStateOf (int step) noexcept;

    /** Whether a reply to 'V' is valid: byte 0 'A' and bytes 3 to 10 not all zero (false when shorter). */
    static bool isValidVolumeReply (const std::uint8_t* reply, std::size_t length) noexcept;
    /** The volume id of a valid reply: bytes 1 to 9 up to the first zero, every "-" removed. */
    static juce::String volumeIdOf (const std::uint8_t* reply, std::size_t length);
    /** Whether a volume id names the volume serial: exactly eight hexadecimal digits equal to it as
        "%08X", letter case aside. */
    static bool volumeIdMatches (const juce::String& volumeId, std::uint32_t volumeSerial);

private:
    struct FirmwareTag
    {
        std::uint16_t vendorId = 0, productId = 0;
    };

    enum class CommandResult
    {
        accepted,   // 'A'
        silent,     // no report within the wait
        refused,    // a report without 'A'
        failed      // the write failed
    };

    void onDeviceIdChanged (int id);
    void onDeviceAdded (int id);
    void onPausedChanged (bool isPaused);
    void onDownloadStarted();

    bool firmwareFits (const HidDeviceInfo& device) const;
    bool isTheConsole (const std::optional<HidDeviceInfo>& device) const;
    std::optional<juce::File> findVolume();
    void setSerial (const juce::String& serialNumber);
    void setVolumeRoot (const juce::File& root);
    juce::File getVolumeRoot() const;
    void restartWatchdog();

    int runStep (int current);
    void takeHandle();
    CommandResult command (std::uint8_t letter);
    bool commandAccepted (std::uint8_t letter);
    bool checkVolume();
    bool copyFile (const juce::File& source, const juce::File& destination);
    void stage();
    void postProgress (double value);
    void finish (int finalStep);

    HidDevices& registry;
    juce::TimeSliceThread& worker;
    platform::VolumeSystem& volumes;
    platform::clock::Clock& clock;

    std::atomic<int> step { idle };
    std::atomic<int> currentDeviceId { -1 };
    std::atomic<std::uint32_t> watchdogStart { 0 };
    std::atomic<bool> pausedCopy { false };
    std::atomic<bool> resetFirst { false };

    // Message thread while no update runs; the worker while one does.
    std::unique_ptr<juce::InputStream> firmwareStream;
    juce::File firmwareFolder;    // the download the stream came from
    FirmwareTag firmwareTag;

    mutable std::mutex stateLock;   // guards the two below
    juce::String serial;
    juce::File volumeRoot;

    // Worker only (and the destructor once it has left the worker).
    HidDevices::DeviceHandle handle;
    juce::String volumeId;
    std::uint32_t installStart = 0;
    std::array<std::uint8_t, commandBytes> reply {};

    sigslot::scoped_connection deviceAddedConnection;

    JUCE_DECLARE_NON_COPYABLE (Dravel2FirmwareUpdater)
};
