#pragma once

#include "ScriptedHidSystem.h"
#include "SteppedClock.h"

#include <BuildSettings.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class HidDevices;

namespace testsupport
{
/** A wireless kit unit (transmitter or receiver) as a firmware update meets it, on a scripted HID
    device that it plugs into a scripted system and its registry. Its own firmware answers report-1
    commands; its RAM loader (loaded with 'U' 'S' and RAM frames on report 5, running once enough
    images arrived: 'F' answers byte 2 = 1) checks and programs a main flash and a radio flash; its
    application store takes report-7 pages. Flash is erased to 0xFF; every CRC the unit reports is
    zlib's, over its own flash.

    The protocol as this unit speaks it:
    - report 1 (16-byte payload): 'O' opens the session, answered 'O' 'A' and the resume offset
      (big-endian, bytes 2..5); 'S', 'h', '7', 'a', 'b', 'v', 'w', '8', '6' are acknowledged (byte 2 =
      0); 'R' and 'Z' are not answered: the unit leaves (its interface is unplugged) and comes back
      returnDelayMs later on the unit's clock with a new path, after 'Z' as the product it switches to
      (30 as 45, 31 as 46) with the same serial number, reporting versionAfterSwitch when given; 'Y' is logged and not answered; other letters
      are refused ('N' in byte 1). onCommand replaces or adds any letter's answer.
    - report 3 (16 bytes, little-endian parameters): 'U' 'S', 'F', 'V'/'A' (start, length: CRC-32 of
      that main or radio flash region in bytes 2..5), 'P'/'N' (start, length, flags; both on whole
      256-byte pages inside the flash, else refused; 'N' 0, 0 with flags 0, 1, 0 prepares the radio
      chip and completes at once). Replies are report 3: the letter, 'A' (or 'N' refused), a value.
      Before the loader runs (or, when needsRamLoader is off, before a session is open) 'V', 'A',
      'P' and 'N' are refused.
    - programming: after acknowledging 'P'/'N' the unit sends a flow-control report 'C' (received
      R, written W, region start; R = W = 0 first), so the link may send W + 14,000 - sent bytes; each
      report-5 chunk carries its 16-bit length; the unit writes all but writeLagBytes of what it
      received, and once the link has used the whole credit sends the next 'C'. When the region is
      complete it writes the rest and sends the completion: the letter, 'A', the region start.
      Data past the credit granted is a credit violation (counted, still taken).
    - RAM frames (report 5 after 'U' 'S', no length prefix): 16-bit length, data, XOR of the data;
      each whole frame is answered 'U' 'A' (a bad XOR: 'U' 'F') and the rest of its chunk dropped.
    - report 7 (applicationPageBytes): stored at the offset the unit asked for (the resume offset,
      then each answer's), answered 'A', 0 and the next offset (big-endian, bytes 2..5), unless a
      scripted page answer is queued (scriptPageAnswer).

    The unit's clock (clock()) is a stepped clock: a sleep on it first waits (in real time, up to
    10 s) until the registry's reader has taken every report the unit sent, so that a waiting link
    never misses an answer that is under way, then advances, brings a unit that is due back, and
    (with rescansRegistry) rescans the registry every 250 ms of its time as the registry's own timer
    would. Give that clock to the code under test. A test that runs the message loop (and with it the
    registry's timer) turns rescansRegistry off.

    Thread-safe: the registry's writer thread answers through it while the test reads its logs. */
class SimulatedWirelessUnit
{
public:
    struct Flash
    {
        std::uint32_t base = 0;
        std::uint32_t size = 0;
    };

    struct Config
    {
        std::uint16_t productId = 41;
        std::uint16_t vendorId = BuildSettings::makerVendorId;
        juce::String serialNumber = "WU1";
        /** Long enough for an application page after its report id. */
        std::uint32_t outputReportLength = 1537;
        Flash mainFlash { 0x08000000, 0x40000 };
        Flash radioFlash { 0x00000000, 0x40000 };
        /** Loader commands need the RAM loader running; otherwise an open session. */
        bool needsRamLoader = true;
        /** RAM images that start the loader. */
        int ramImagesToStart = 2;
        /** The offset 'O' names. */
        std::uint32_t resumeOffset = 0;
        /** How far the written count W lags the received count R. */
        std::uint32_t writeLagBytes = 512;
        /** The size of an application page on report 7. */
        std::size_t applicationPageBytes = 1536;
        /** After 'R' and 'Z', on the unit's clock; nothing: the unit stays away. */
        std::optional<std::uint32_t> returnDelayMs = 500;
        /** The product the unit is after 'Z'; 0: 45 for 30, 46 for 31, else its own. */
        std::uint16_t productIdAfterSwitch = 0;
        bool rescansRegistry = true;
        /** The firmware version the unit reports (major, minor, patch as 8.4.4 bits: 0x0180 is 1.8.0). */
        std::uint16_t versionNumber = 0x0123;
        /** The version it reports once back after 'Z' (the new firmware runs); nothing: unchanged. */
        std::optional<std::uint16_t> versionAfterSwitch;
    };

    struct Faults
    {
        /** The CRC reported for the main or radio flash is off by one. */
        bool wrongMainCrc = false, wrongRadioCrc = false;
        /** No flow-control report ever comes. */
        bool noCredit = false;
        /** Flow-control reports name another region than the one being programmed. */
        bool creditForOtherRegion = false;
        /** Before each flow-control report, one for another region that grants more. */
        bool creditForOtherRegionFirst = false;
        /** 'F' answers byte 2 = 0: the loader never runs. */
        bool loaderNeverStarts = false;
        /** The unit leaves (and stays away) once it took this many application pages, or this many
            bytes of programming data. */
        std::optional<std::size_t> leaveAfterPages;
        std::optional<std::size_t> leaveAfterDataBytes;
    };

    /** A page as the unit took it: the offset it was stored at and its bytes. */
    struct Page
    {
        std::uint32_t offset = 0;
        Bytes bytes;
    };

    /** Answer of a report-1 command: the reply payload (report id 1 is added), or nothing. */
    using CommandHandler = std::function<std::optional<Bytes> (const Bytes& payload)>;

    /** Plugs the unit in and rescans the registry, so it is present at once (not claimed). */
    SimulatedWirelessUnit (ScriptedHidSystem& system, HidDevices& registry, Config config);
    SimulatedWirelessUnit (ScriptedHidSystem& system, HidDevices& registry);
    ~SimulatedWirelessUnit();

    /** The clock to hand to the code under test (see above). */
    platform::clock::Clock& clock() { return unitClock; }
    /** Brings a unit that is due back and rescans the registry now. */
    void service();

    void setFaults (const Faults& faults);
    void onCommand (std::uint8_t letter, CommandHandler handler);
    /** The answer to the next page, in place of the store's (for example { 'S', 'F' }, or one
        that is neither 'S', 'A' nor 'C'). */
    void scriptPageAnswer (Bytes answer);
    /** Unplugs the unit now; it stays away until comeBack. */
    void leave();
    /** Plugs the unit in again (a new path) as the product it is now, and rescans the registry. */
    void comeBack();

    /** The unit's device id now (after 'Z' of a 30 or 31, another one). */
    int deviceId() const;
    std::uint16_t productId() const;
    bool isPlugged() const;
    /** Times the unit left ('R', 'Z', faults, leave). */
    int timesLeft() const;
    /** The scripted device that is the unit now. */
    ScriptedHidDevice& device() const;

    /** Sets flash bytes directly, as firmware already on the unit. */
    void loadMainFlash (std::uint32_t address, const Bytes& bytes);
    void loadRadioFlash (std::uint32_t address, const Bytes& bytes);
    Bytes readMainFlash (std::uint32_t address, std::size_t length) const;
    Bytes readRadioFlash (std::uint32_t address, std::size_t length) const;

    /** Report payloads (after the id) as the unit received them: report-1 commands (16 bytes),
        loader commands (16 bytes), loader data chunks (1072 bytes). */
    std::vector<Bytes> controlCommands() const;
    std::vector<Bytes> loaderCommands() const;
    std::vector<Bytes> loaderDataChunks() const;
    /** The RAM images received whole, in order. */
    std::vector<Bytes> ramImages() const;
    /** The application pages taken, in order, and the store they built. */
    std::vector<Page> applicationPages() const;
    Bytes applicationImage() const;
    /** Loader data that went past the credit granted. */
    int creditViolations() const;
    /** Every report the unit sent, report id first, in order. */
    std::vector<Bytes> sentReports() const;

private:
    class UnitClock final : public platform::clock::Clock
    {
    public:
        explicit UnitClock (SimulatedWirelessUnit& u) : unit (u) {}
        std::uint32_t nowMs() override { return stepped.nowMs(); }
        void sleepMs (int ms) override;
        SteppedClock stepped;

    private:
        SimulatedWirelessUnit& unit;
    };

    struct Programming
    {
        bool radio = false;
        std::uint8_t command = 0;
        std::uint32_t start = 0, length = 0, received = 0, written = 0, limit = 0;
        Bytes buffer;
    };

    void plugLocked();
    void handleWrite (const Bytes& report);
    void handleControl (const Bytes& payload);
    void handleLoaderCommand (const Bytes& payload);
    void handleLoaderData (const Bytes& payload);
    void handleRamFrameData (const Bytes& payload);
    void handlePage (const Bytes& payload);
    void sendLocked (Bytes report);
    void sendCreditLocked();
    void leaveLocked (std::optional<std::uint32_t> returnAfterMs, std::uint16_t productAfter);
    bool loaderAvailableLocked() const;
    Bytes& flashLocked (bool radio);
    const Flash& flashRangeLocked (bool radio) const;
    std::uint32_t crcLocked (bool radio, std::uint32_t start, std::uint32_t length) const;
    void waitUntilDelivered() const;
    void serviceDue();

    ScriptedHidSystem& system;
    HidDevices& registry;
    UnitClock unitClock { *this };

    // Everything below: the test's thread, the registry's writer thread and the clock's sleepers,
    // under lock. No registry call is made while it is held.
    mutable std::mutex lock;
    Config config;
    Faults faults;
    std::uint16_t currentProduct = 0;
    std::uint16_t currentVersion = 0;
    ScriptedHidDevice* current = nullptr;
    bool plugged = false;
    int leftCount = 0;
    std::uint32_t leftAt = 0;
    std::optional<std::uint32_t> returnAfter; // the unit comes back this long after leftAt
    std::uint16_t productOnReturn = 0;
    std::uint32_t lastRescanAt = 0;
    std::map<std::uint8_t, CommandHandler> commandHandlers;

    bool sessionOpen = false, receivingRamImages = false, loaderRunning = false;
    int ramImagesThisBoot = 0;
    Bytes ramFrame;
    std::optional<Programming> programming;
    std::size_t dataBytesTaken = 0;
    Bytes mainFlash, radioFlash; // from each flash's base
    std::uint32_t nextPageOffset = 0;
    Bytes appImage;
    std::deque<Bytes> pageAnswers;
    int violations = 0;

    std::vector<Bytes> controlLog, loaderLog, dataLog, ramLog, sentLog;
    std::vector<Page> pageLog;
};
} // namespace testsupport
