#pragma once

#include "ImageBlock.h"
#include "WirelessTransferReports.h"

#include <firmware/catalogue/WirelessControlCommands.h>
#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

/** The conversation with one wireless kit unit during a firmware update: report-1 commands to the
    unit's own firmware, the RAM loader that the unit runs for flash writes (report-3 commands, report-5
    data under the loader's flow control, CRC-32 checks of flash regions before and after), and the
    application image uploaded page by page on report 7 from the offset the unit asks for.

    The wireless updater owns one and drives it from its update thread; the link holds what these
    operations work on (the registry, the unit's device id, the claim that keeps the unit open, the
    reply buffers, the resume offset and the unit's kind) and reaches its owner only through the
    callbacks in Owner, which it calls on its own thread: the owner posts whatever they change to the
    message thread. Each command with its reply, each data chunk and each page with its answer is one
    exchange under the registry's exchange lock; the loader's flow-control and completion reports are
    read outside it. Every wait is measured on the clock it is given (the system's when none), and
    ends at its limit: 2000 ms for a loader reply, 5000 ms for a completion, 4000 ms for a page answer,
    15,000 ms for flow control; a unit that is gone makes commands fail at once and waits run out.
    Every operation returns its outcome; none throws. One thread at a time. */
class WirelessUnitLink
{
public:
    /** What the link needs of its owner. Any member may be empty: it is then not called (a hook reads
        false, no archive, no names). */
    struct Owner
    {
        /** Sets the update's progress (0..1, or -1 for busy). */
        std::function<void (double)> postProgress;
        /** Adds to the update's progress, capped at 1. */
        std::function<void (double)> addProgress;
        /** Sets the update's message ("TX", "RX", "Device"). */
        std::function<void (const juce::String&)> postMessage;
        /** Restarts the time limit of the owner's current step. */
        std::function<void()> restartStepClock;
        /** openSession sends 'S' before 'O'. */
        std::function<bool()> sendsSelectFirst;
        /** 'O' carries the parameter byte 1. */
        std::function<bool()> opensWithParameter;
        /** The archive that holds the images (it passed the ZIP family check), or null. */
        std::function<juce::ZipFile*()> firmwareArchive;
        /** The name parts of the transmitter's and the receiver's application image. */
        std::function<juce::StringArray()> appImageTx;
        std::function<juce::StringArray()> appImageRx;
    };

    /** Values of unitKind. */
    static constexpr int receiverUnit = 0;
    static constexpr int transmitterUnit = 1;
    static constexpr int otherUnit = 2;

    /** The waits of the report-1 commands. */
    static constexpr std::uint32_t selectWaitMs = 2000;
    static constexpr std::uint32_t openWaitMs = 5000;
    static constexpr std::uint32_t restartPassWaitMs = 2000;

    /** After 'R' and 'Z', and between the two tries of 'b'. */
    static constexpr int rebootSettleMs = 1000;
    static constexpr int switchSettleMs = 5000;
    static constexpr int restartPassRetryMs = 500;

    /** An application page is sent at most this many times per page of the image, so that a unit that
        keeps asking for the same offset cannot hold the upload for ever. */
    static constexpr int maxSendsPerPage = 4;

    WirelessUnitLink (HidDevices& registry, Owner owner, platform::clock::Clock* clock = nullptr);

    // ---- what the operations work on
    /** The unit's device id (-1: none). Atomic: the owner sets it on the message thread before an
        update runs, the link follows the unit to a new id on the update thread (switchToUpdatedFirmware). */
    int getTargetId() const noexcept { return targetId.load(); }
    void setTargetId (int deviceId) noexcept { targetId.store (deviceId); }
    /** 1 transmitter, 0 receiver, 2 other. */
    int getUnitKind() const noexcept { return unitKind; }
    void setUnitKind (int kind) noexcept { unitKind = kind; }
    /** The offset from which the unit wants its application image: set by openSession and by every
        page answer. */
    std::uint32_t getResumeOffset() const noexcept { return resumeOffset; }
    void setResumeOffset (std::uint32_t offset) noexcept { resumeOffset = offset; }
    /** The last report-1 reply and the last loader reply. */
    const WirelessReply& getReply() const noexcept { return reply; }
    const std::array<std::uint8_t, WirelessTransfer::loaderReplyBytes>& getLoaderReply() const noexcept { return loaderReply; }

    /** Claims the unit (keeps it open) in place of any claim held; dropHandle releases it. */
    void takeHandle();
    void dropHandle();
    bool holdsHandle() const noexcept { return handle != nullptr; }

    // ---- report 1
    /** sendWirelessCommand to the unit, into the reply buffer. */
    bool sendCommand (std::uint8_t command, std::uint32_t timeoutMs, std::initializer_list<std::uint8_t> parameters = {});

    /** Posts the message "TX", "RX" or "Device" for the unit's kind; 'S' acknowledged first when the
        owner asks for it; then 'O' (parameter 1 when the owner asks for it) acknowledged within
        5000 ms, whose bytes 2..5 (big-endian) become the resume offset. */
    bool openSession();

    /** Restarts the unit: takes the claim if none is held, writes 'R' under a second, temporary claim
        (no reply); once written marks the unit removed in the registry (its reads and writes fail at
        once until it is found again), posts progress -1, drops the claim, waits 1000 ms and restarts
        the step clock. True when 'R' was written. */
    bool rebootDevice();

    struct SwitchOutcome
    {
        bool ok = false;
        /** The id under which the unit comes back, when it changes (products 30 and 31 return as 45
            and 46 with the same serial number); the link's target id is already this one. */
        std::optional<int> newDeviceId;
    };

    /** Starts the unit's new firmware: takes the claim if none is held; fails when the unit is absent;
        writes 'Z' (no reply); once written follows a product 30 or 31 to its new id, drops the claim,
        waits 5000 ms and restarts the step clock. serialNumber is the unit's, as the owner saw it. */
    SwitchOutcome switchToUpdatedFirmware (const juce::String& serialNumber);

    /** 'a' acknowledged, then 'b' acknowledged; a 'b' that is not is sent once more after 500 ms, and
        that decides. */
    bool restartPass();

    // ---- the loader
    /** One loader command (at most 15 parameter bytes) and its reply in the loader reply buffer
        (cleared first), within 2000 ms; true when acknowledged. */
    bool sendLoaderCommand (std::uint8_t command, const std::vector<std::uint8_t>& parameters = {});

    /** Sends length bytes on report 5, in chunks of 1072 bytes, or with withLengthPrefix of a 16-bit
        length and 1070 bytes; a short last chunk is zero-padded. At most maxLoaderDataPerCall bytes
        a call (false for more, nothing sent). Stops at the first failed write. */
    bool sendLoaderData (const std::uint8_t* data, std::size_t length, bool withLengthPrefix);

    /** Waits up to 15,000 ms for a flow-control report that grants a credit after offsetSent bytes of
        the region at regionStart (WirelessTransfer::creditFor); reports of other regions and stale
        ones are passed over. An absent unit does not end the wait. */
    std::optional<std::uint32_t> awaitLoaderCredit (std::uint32_t offsetSent, std::uint32_t regionStart);

    /** Waits up to 5000 ms for a completion report (WirelessTransfer::isLoaderCompletion). */
    bool awaitLoaderAck (std::optional<std::uint8_t> command, std::optional<std::uint32_t> value);

    /** Sends the whole stream (at most WirelessTransfer::maxRamImageBytes) as one RAM image frame
        without length prefixes, then awaits the completion of any command. */
    bool sendRamImage (juce::InputStream& image);

    struct RegionCheck
    {
        /** The loader answered the check. */
        bool commandOk = false;
        /** Its CRC-32 equals the block's. */
        bool match = false;
    };

    /** Asks the loader for the CRC-32 of the block's region ('V' main processor, 'A' radio chip) and
        compares it with the block's data; for the main processor an odd block is checked with one
        0xFF byte appended. */
    RegionCheck verifyRegion (const ImageBlock& block, bool radio);

    /** Programs the block ('P' main processor, 'N' radio chip): the block is first widened to whole
        256-byte pages with 0xFF (it keeps the padding), then its data go out credit by credit, and the
        completion that carries its start ends the write. */
    bool writeRegion (ImageBlock& block, bool radio);

    // ---- the application image
    /** Writes one 1536-byte page under the exchange lock and reads its answer for up to 4000 ms: 'S'
        sets done and status; 'A' or 'C' sets the resume offset; anything else fails. */
    bool sendPage (const std::uint8_t* page, std::uint8_t& status, bool& done);

    /** Uploads the unit's application image (the archive entry of appImageTx, or appImageRx for a
        receiver) page by page from the resume offset, each page advancing progress by 0.25 / pages.
        A last piece shorter than a page goes as one more page, its bytes first and zeros after. True,
        with progress 1, only once every byte was sent and taken, or the unit ended the upload with 'D',
        'O' or 'R'; false for an absent unit, a missing or empty image, a refused page, an end with any
        other status, a resume offset beyond the image, or a unit that keeps asking for pages it had. */
    bool uploadApplicationImage();

    /** The first entry of the owner's archive whose name contains every part (findArchiveEntry). */
    std::unique_ptr<juce::InputStream> findArchiveEntry (const juce::StringArray& nameParts);

private:
    template <typename Attempt>
    bool pollFor (std::uint32_t budgetMs, Attempt&& attempt);

    HidDevices& registry;
    const Owner owner;
    platform::clock::Clock& clock;

    std::atomic<int> targetId { -1 };
    int unitKind = otherUnit;
    std::uint32_t resumeOffset = 0;
    HidDevices::DeviceHandle handle;
    WirelessReply reply {};
    std::array<std::uint8_t, WirelessTransfer::loaderReplyBytes> loaderReply {};

    JUCE_DECLARE_NON_COPYABLE (WirelessUnitLink)
};
