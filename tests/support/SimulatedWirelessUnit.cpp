/*
 * Plays a wireless unit during a firmware update. Reports written to the scripted device reach
 * handleWrite, which sorts them by report id into control commands, loader commands, loader data
 * and application pages; answers go back through sendLocked as input reports. A restart is
 * leaveLocked, which unplugs the device, followed by plugLocked, which plugs a new one and clears
 * the RAM state, while flash and logs survive. Time is the unit's own stepped clock, so a
 * scheduled return happens when service or serviceDue runs. Methods whose names end in Locked
 * expect the caller to hold the lock.
 */
#include "SimulatedWirelessUnit.h"

#include <hid/HidDeviceId.h>
#include <hid/HidDevices.h>

#include <zlib.h>

#include <algorithm>
#include <thread>

namespace testsupport
{
namespace
{
constexpr std::uint8_t controlReport = 1, loaderCommandReport = 3, loaderDataReport = 5, pageReport = 7;
constexpr std::size_t commandBytes = 16, loaderReportBytes = 60, pageAnswerBytes = 8;
// How far the host may send beyond what is already in flash: with nothing written the limit is
// 14000 bytes.
constexpr std::uint32_t creditHeadroom = 14000;
constexpr std::uint32_t rescanIntervalMs = 250;

std::uint32_t littleEndian32 (const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t> (bytes[at]) | static_cast<std::uint32_t> (bytes[at + 1]) << 8
           | static_cast<std::uint32_t> (bytes[at + 2]) << 16 | static_cast<std::uint32_t> (bytes[at + 3]) << 24;
}

void appendLittleEndian32 (Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back (static_cast<std::uint8_t> (value >> shift));
}

void appendBigEndian32 (Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back (static_cast<std::uint8_t> (value >> shift));
}

// Drops the report id and gives exactly size bytes, cut or zero-filled, so the handlers can read
// fixed offsets unchecked. A 3-byte report with size 16 gives 2 copied bytes and 14 zeros. The
// report must not be empty.
Bytes payloadOf (const Bytes& report, std::size_t size)
{
    Bytes payload (report.begin() + 1, report.begin() + static_cast<std::ptrdiff_t> (std::min (report.size(), size + 1)));
    payload.resize (size, 0);
    return payload;
}

// Pads a short payload but never cuts a long one. The id goes in front after the padding, so size
// 16 gives a 17-byte report.
Bytes report (std::uint8_t id, Bytes payload, std::size_t size)
{
    payload.resize (std::max (payload.size(), size), 0);
    payload.insert (payload.begin(), id);
    return payload;
}

std::uint16_t switchedProduct (std::uint16_t product)
{
    return product == 30 ? 45 : product == 31 ? 46 : product;
}
} // namespace

void SimulatedWirelessUnit::UnitClock::sleepMs (int ms)
{
    // Reports already written are handled before time moves; otherwise a command could be stamped
    // with the later time and its return delay would start late.
    unit.waitUntilDelivered();
    stepped.advance (static_cast<std::uint32_t> (std::max (ms, 0)));
    unit.serviceDue();
}

SimulatedWirelessUnit::SimulatedWirelessUnit (ScriptedHidSystem& s, HidDevices& r, Config c) : system (s), registry (r), config (std::move (c))
{
    {
        std::lock_guard guard (lock);
        // Flash starts erased, as 0xFF bytes. This and the product and version must be set before
        // plugLocked, which describes the device from them.
        mainFlash.assign (config.mainFlash.size, 0xFF);
        radioFlash.assign (config.radioFlash.size, 0xFF);
        currentProduct = config.productId;
        currentVersion = config.versionNumber;
        lastRescanAt = unitClock.nowMs();
        plugLocked();
    }
    registry.rescan();
}

SimulatedWirelessUnit::SimulatedWirelessUnit (ScriptedHidSystem& s, HidDevices& r) : SimulatedWirelessUnit (s, r, Config {}) {}

SimulatedWirelessUnit::~SimulatedWirelessUnit()
{
    std::lock_guard guard (lock);
    // The handler captured this object, so it is replaced before the object goes; a later write to
    // the device must not reach a destroyed unit.
    if (current != nullptr)
        current->onWrite ({});
}

void SimulatedWirelessUnit::plugLocked()
{
    if (current != nullptr)
        current->onWrite ({});

    ScriptedHidDevice::Description description;
    description.vendorId = config.vendorId;
    description.productId = currentProduct;
    description.serialNumber = config.serialNumber;
    description.outputReportLength = config.outputReportLength;
    description.inputReportLength = 1 + 64;
    description.versionNumber = currentVersion;
    current = &system.plug (description);
    current->onWrite ([this] (const Bytes& written) { handleWrite (written); });
    plugged = true;

    // A restart loses what the unit held in RAM.
    sessionOpen = receivingRamImages = loaderRunning = false;
    ramImagesThisBoot = 0;
    ramFrame.clear();
    programming.reset();
    nextPageOffset = config.resumeOffset;
}

// Brings a scheduled return forward without checking its delay, and rescans even when
// config.rescansRegistry is off; serviceDue respects both.
void SimulatedWirelessUnit::service()
{
    {
        std::lock_guard guard (lock);
        if (returnAfter && ! plugged)
        {
            currentProduct = productOnReturn;
            plugLocked();
            returnAfter.reset();
        }
        lastRescanAt = unitClock.nowMs();
    }
    registry.rescan();
}

void SimulatedWirelessUnit::serviceDue()
{
    bool rescan = false;
    {
        std::lock_guard guard (lock);
        const auto now = unitClock.nowMs();
        // An empty returnAfter means the unit stays away until comeBack. With a delay of 1000 and
        // a departure at 5000, the unit returns at the first call from 6000 on.
        if (returnAfter && ! plugged && platform::clock::Clock::elapsedMs (leftAt, now) >= *returnAfter)
        {
            currentProduct = productOnReturn;
            plugLocked();
            returnAfter.reset();
            rescan = true;
        }
        if (platform::clock::Clock::elapsedMs (lastRescanAt, now) >= rescanIntervalMs)
            rescan = true;
        // With automatic rescans off, even a return is not announced here, and the test has to
        // rescan the registry itself.
        rescan = rescan && config.rescansRegistry;
        if (rescan)
            lastRescanAt = now;
    }
    if (rescan)
        registry.rescan();
}

void SimulatedWirelessUnit::waitUntilDelivered() const
{
    // Real time, not the stepped clock, which stands still here. After ten seconds the wait gives
    // up silently, so returning does not prove delivery.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        ScriptedHidDevice* device = nullptr;
        {
            // The lock is held just long enough to copy the pointer, as the write handler needs it
            // to make progress.
            std::lock_guard guard (lock);
            device = plugged ? current : nullptr;
        }
        if (device == nullptr || device->hasVanished() || device->getOpenConnections() == 0 || device->isDrained())
            return;
        std::this_thread::sleep_for (std::chrono::microseconds (20));
    }
}

void SimulatedWirelessUnit::setFaults (const Faults& f)
{
    std::lock_guard guard (lock);
    faults = f;
}

void SimulatedWirelessUnit::onCommand (std::uint8_t letter, CommandHandler handler)
{
    std::lock_guard guard (lock);
    // Replaces the built-in answer for this letter; an empty handler restores it, because
    // handleWrite tests the handler before calling it.
    commandHandlers[letter] = std::move (handler);
}

void SimulatedWirelessUnit::scriptPageAnswer (Bytes answer)
{
    std::lock_guard guard (lock);
    // Answers are used in order, one for each page received.
    pageAnswers.push_back (std::move (answer));
}

void SimulatedWirelessUnit::leave()
{
    bool rescan = false;
    {
        std::lock_guard guard (lock);
        leaveLocked (std::nullopt, currentProduct);
        rescan = config.rescansRegistry;
    }
    if (rescan)
        registry.rescan();
}

void SimulatedWirelessUnit::comeBack()
{
    {
        std::lock_guard guard (lock);
        if (plugged)
            return;
        plugLocked();
        returnAfter.reset();
    }
    registry.rescan();
}

void SimulatedWirelessUnit::leaveLocked (std::optional<std::uint32_t> returnAfterMs, std::uint16_t productAfter)
{
    // Leaving while already away changes nothing: the count and the scheduled return stay those of
    // the first departure.
    if (! plugged)
        return;
    system.unplug (*current);
    plugged = false;
    ++leftCount;
    programming.reset();
    leftAt = unitClock.nowMs();
    returnAfter = returnAfterMs;
    productOnReturn = productAfter;
}

// While the unit is away for a product switch this is still the old id; the product changes when
// it is plugged again.
int SimulatedWirelessUnit::deviceId() const
{
    std::lock_guard guard (lock);
    return makeHidDeviceId (config.vendorId, currentProduct, config.serialNumber);
}

std::uint16_t SimulatedWirelessUnit::productId() const
{
    std::lock_guard guard (lock);
    return currentProduct;
}

bool SimulatedWirelessUnit::isPlugged() const
{
    std::lock_guard guard (lock);
    return plugged;
}

int SimulatedWirelessUnit::timesLeft() const
{
    std::lock_guard guard (lock);
    return leftCount;
}

// While the unit is away this is the device that was unplugged last. Each return plugs a new one,
// so fetch the reference again after a restart.
ScriptedHidDevice& SimulatedWirelessUnit::device() const
{
    std::lock_guard guard (lock);
    return *current;
}

// ---- flash

Bytes& SimulatedWirelessUnit::flashLocked (bool radio)
{
    return radio ? radioFlash : mainFlash;
}

const SimulatedWirelessUnit::Flash& SimulatedWirelessUnit::flashRangeLocked (bool radio) const
{
    return radio ? config.radioFlash : config.mainFlash;
}

void SimulatedWirelessUnit::loadMainFlash (std::uint32_t address, const Bytes& bytes)
{
    std::lock_guard guard (lock);
    // The address is absolute, as on the unit, so the base is taken off. The range is not checked:
    // the bytes must lie wholly inside the configured flash.
    std::copy (bytes.begin(), bytes.end(), mainFlash.begin() + (address - config.mainFlash.base));
}

void SimulatedWirelessUnit::loadRadioFlash (std::uint32_t address, const Bytes& bytes)
{
    std::lock_guard guard (lock);
    std::copy (bytes.begin(), bytes.end(), radioFlash.begin() + (address - config.radioFlash.base));
}

Bytes SimulatedWirelessUnit::readMainFlash (std::uint32_t address, std::size_t length) const
{
    std::lock_guard guard (lock);
    const auto from = mainFlash.begin() + (address - config.mainFlash.base);
    return { from, from + static_cast<std::ptrdiff_t> (length) };
}

Bytes SimulatedWirelessUnit::readRadioFlash (std::uint32_t address, std::size_t length) const
{
    std::lock_guard guard (lock);
    const auto from = radioFlash.begin() + (address - config.radioFlash.base);
    return { from, from + static_cast<std::ptrdiff_t> (length) };
}

std::uint32_t SimulatedWirelessUnit::crcLocked (bool radio, std::uint32_t start, std::uint32_t length) const
{
    const auto& flash = radio ? radioFlash : mainFlash;
    const auto* from = flash.data() + (start - flashRangeLocked (radio).base);
    // The inner call returns zlib's initial CRC value. The range must have been checked by the
    // caller, as 'V' and 'A' do.
    return static_cast<std::uint32_t> (::crc32 (::crc32 (0L, nullptr, 0), from, length));
}

// ---- the unit's answers

void SimulatedWirelessUnit::sendLocked (Bytes bytes)
{
    // Logged before the plugged check, so the log also holds answers produced while the unit was
    // away.
    sentLog.push_back (bytes);
    if (plugged)
        current->pushInputReport (std::move (bytes));
}

bool SimulatedWirelessUnit::loaderAvailableLocked() const
{
    // A unit with a RAM loader needs its images first; on the other kind, an 'O' on the control
    // report is enough.
    return config.needsRamLoader ? loaderRunning : sessionOpen;
}

void SimulatedWirelessUnit::handleWrite (const Bytes& written)
{
    if (written.empty())
        return;

    if (written[0] == controlReport)
    {
        const auto payload = payloadOf (written, commandBytes);
        CommandHandler custom;
        {
            std::lock_guard guard (lock);
            controlLog.push_back (payload);
            // The handler is copied so that it can run after the lock is released, even if it
            // replaces itself through onCommand.
            if (auto it = commandHandlers.find (payload[0]); it != commandHandlers.end())
                custom = it->second;
        }
        if (custom)
        {
            // Called without the lock, so that a handler may use the unit.
            const auto answer = custom (payload);
            std::lock_guard guard (lock);
            if (answer)
                sendLocked (report (controlReport, *answer, commandBytes));
            return;
        }
        handleControl (payload);
        return;
    }

    if (written[0] == loaderCommandReport)
        handleLoaderCommand (payloadOf (written, commandBytes));
    else if (written[0] == loaderDataReport)
        handleLoaderData (payloadOf (written, 1072));
    else if (written[0] == pageReport)
    {
        std::size_t pageBytes = 0;
        {
            std::lock_guard guard (lock);
            pageBytes = config.applicationPageBytes;
        }
        handlePage (payloadOf (written, pageBytes));
    }
}

void SimulatedWirelessUnit::handleControl (const Bytes& payload)
{
    std::lock_guard guard (lock);
    const auto letter = payload[0];
    switch (letter)
    {
        case 'O':
        {
            sessionOpen = true;
            // A new session starts the pages again at the resume offset, which the answer carries
            // big-endian: 0x1000 is sent as 00 00 10 00.
            nextPageOffset = config.resumeOffset;
            Bytes answer { 'O', 'A' };
            appendBigEndian32 (answer, config.resumeOffset);
            sendLocked (report (controlReport, answer, commandBytes));
            break;
        }
        case 'S': case 'h': case '7': case 'a': case 'b': case 'v': case 'w': case '8': case '6':
            sendLocked (report (controlReport, { letter, 'A', 0 }, commandBytes));
            break;
        case 'R':
            // No answer is sent for 'R'; the host sees the unit leave and come back.
            leaveLocked (config.returnDelayMs, currentProduct);
            break;
        case 'Z':
            // Set before leaving, because plugLocked reads the version when the unit returns.
            // Without a configured product, 30 comes back as 45, 31 as 46, and others unchanged.
            if (config.versionAfterSwitch)
                currentVersion = *config.versionAfterSwitch;
            leaveLocked (config.returnDelayMs, config.productIdAfterSwitch != 0 ? config.productIdAfterSwitch : switchedProduct (currentProduct));
            break;
        case 'Y':
            break;
        default:
            sendLocked (report (controlReport, { letter, 'N' }, commandBytes));
            break;
    }
}

void SimulatedWirelessUnit::handleLoaderCommand (const Bytes& payload)
{
    std::lock_guard guard (lock);
    loaderLog.push_back (payload);

    const auto letter = payload[0];
    // The command holds the letter, a start address in bytes 1 to 4, a length in bytes 5 to 8,
    // both little-endian, and three flag bytes from 9.
    const auto start = littleEndian32 (payload, 1);
    const auto length = littleEndian32 (payload, 5);
    const Bytes flags (payload.begin() + 9, payload.begin() + 12);
    const auto refuse = [&] { sendLocked (report (loaderCommandReport, { letter, 'N' }, loaderReportBytes)); };
    const auto inside = [&] (bool radio)
    {
        const auto& range = flashRangeLocked (radio);
        // Added in 64 bits, since in 32 bits a start of 0xFFFFFF00 with length 0x200 would wrap to
        // 0x100 and seem to fit.
        return start >= range.base && std::uint64_t { start } + length <= std::uint64_t { range.base } + range.size;
    };

    switch (letter)
    {
        case 'U':
            if (payload[1] != 'S')
                return refuse();
            // From here loader data is collected as RAM frames, and a half-received frame is
            // dropped.
            receivingRamImages = true;
            ramFrame.clear();
            sendLocked (report (loaderCommandReport, { 'U', 'A' }, loaderReportBytes));
            return;

        case 'F':
            sendLocked (report (loaderCommandReport, { 'F', 'A', static_cast<std::uint8_t> (loaderRunning ? 1 : 0) }, loaderReportBytes));
            return;

        case 'V':
        case 'A':
        {
            const bool radio = letter == 'A';
            if (! loaderAvailableLocked() || ! inside (radio))
                return refuse();
            auto crc = crcLocked (radio, start, length);
            if (radio ? faults.wrongRadioCrc : faults.wrongMainCrc)
                ++crc;
            Bytes answer { letter, 'A' };
            appendLittleEndian32 (answer, crc);
            sendLocked (report (loaderCommandReport, answer, loaderReportBytes));
            return;
        }

        case 'P':
        case 'N':
        {
            const bool radio = letter == 'N';
            if (! loaderAvailableLocked())
                return refuse();
            if (radio && start == 0 && length == 0 && flags == Bytes { 0, 1, 0 })
            {
                // Preparing the radio chip: acknowledged, and done at once.
                sendLocked (report (loaderCommandReport, { 'N', 'A' }, loaderReportBytes));
                sendLocked (report (loaderCommandReport, { 'N', 'A', 0, 0, 0, 0 }, loaderReportBytes));
                return;
            }
            // Main and radio flash each expect their own flags, and a region must be non-empty,
            // inside the flash and aligned to 256 bytes in both start and length.
            if (flags != (radio ? Bytes { 1, 0, 0 } : Bytes { 0, 0, 1 }) || length == 0 || start % 256 != 0 || length % 256 != 0
                || ! inside (radio))
                return refuse();

            // Replaces a programming run still under way. The counts start at zero and the first
            // limit is 14000, even if the credit itself is withheld by a fault.
            programming = Programming { radio, letter, start, length, 0, 0, creditHeadroom, Bytes (length, 0xFF) };
            sendLocked (report (loaderCommandReport, { letter, 'A' }, loaderReportBytes));
            sendCreditLocked();
            return;
        }

        default:
            return refuse();
    }
}

void SimulatedWirelessUnit::sendCreditLocked()
{
    if (! programming || faults.noCredit)
        return;

    auto& p = *programming;
    // A region 64 KiB further on, for credits the host should not take as its own. A start of
    // 0xFFFF0000 would wrap to 0, so 0x10000 is used instead.
    const auto otherRegion = p.start + 0x10000u == 0 ? 0x10000u : p.start + 0x10000u;
    const auto credit = [&] (std::uint32_t received, std::uint32_t written, std::uint32_t region)
    {
        Bytes answer { 'C', 0 };
        appendLittleEndian32 (answer, received);
        appendLittleEndian32 (answer, written);
        appendLittleEndian32 (answer, region);
        sendLocked (report (loaderCommandReport, answer, loaderReportBytes));
    };

    if (faults.creditForOtherRegionFirst)
        credit (p.received, p.received, otherRegion);
    credit (p.received, p.written, faults.creditForOtherRegion ? otherRegion : p.start);
    // Counted from the bytes written, not received: with 14000 received and 13000 written the new
    // limit is 27000, which leaves 13000 to send.
    p.limit = p.written + creditHeadroom;
}

void SimulatedWirelessUnit::handleLoaderData (const Bytes& payload)
{
    std::lock_guard guard (lock);
    dataLog.push_back (payload);

    if (receivingRamImages)
    {
        handleRamFrameData (payload);
        return;
    }
    if (! programming)
        return;

    auto& p = *programming;
    // The first two bytes are the count, low byte first: 2E 04 is 46 + 4 * 256 = 1070, the most
    // that fits in the 1072-byte payload.
    std::uint32_t count = static_cast<std::uint32_t> (payload[0] | payload[1] << 8);
    if (count > 1070)
    {
        ++violations;
        count = 1070;
    }
    // Sending past the credit is counted, but the bytes are still taken, so the run goes on and
    // the test checks the count afterwards.
    if (p.received + count > p.limit)
        ++violations;

    // Bytes beyond the announced length are dropped, which keeps the copy inside the buffer.
    const auto taken = std::min (count, p.length - p.received);
    std::copy_n (payload.begin() + 2, taken, p.buffer.begin() + p.received);
    p.received += taken;

    dataBytesTaken += taken;
    if (faults.leaveAfterDataBytes && dataBytesTaken >= *faults.leaveAfterDataBytes)
    {
        // This resets programming, which p refers to, so nothing may touch p afterwards. The chunk
        // just received has not reached flash.
        leaveLocked (std::nullopt, currentProduct);
        return;
    }

    // The unit programs what it received but the last writeLagBytes, all of it at the end.
    const bool complete = p.received >= p.length;
    // With a length of 5000 and a lag of 2000, 1070 received bytes allow no write, 3210 allow
    // 1210, and the last chunk releases all 5000.
    const auto writable = complete ? p.received : (p.received > config.writeLagBytes ? p.received - config.writeLagBytes : 0);
    if (writable > p.written)
    {
        auto& flash = flashLocked (p.radio);
        const auto base = flashRangeLocked (p.radio).base;
        std::copy (p.buffer.begin() + p.written, p.buffer.begin() + writable, flash.begin() + (p.start - base + p.written));
        p.written = writable;
    }

    if (complete)
    {
        Bytes answer { p.command, 'A' };
        appendLittleEndian32 (answer, p.start);
        sendLocked (report (loaderCommandReport, answer, loaderReportBytes));
        programming.reset();
    }
    else if (p.received >= p.limit)
    {
        // Credit is sent only once the limit is reached: 13 full chunks make 13910 bytes and bring
        // none, and 90 more bytes reach 14000 and do.
        sendCreditLocked();
    }
}

void SimulatedWirelessUnit::handleRamFrameData (const Bytes& payload)
{
    ramFrame.insert (ramFrame.end(), payload.begin(), payload.end());
    if (ramFrame.size() < 2)
        return;
    const auto length = static_cast<std::size_t> (ramFrame[0] | ramFrame[1] << 8);
    // A frame is two length bytes, the image and one parity byte, so a 2000-byte image needs 2003
    // bytes and is complete with the second 1072-byte chunk.
    if (ramFrame.size() < length + 3)
        return;

    const Bytes image (ramFrame.begin() + 2, ramFrame.begin() + 2 + static_cast<std::ptrdiff_t> (length));
    std::uint8_t parity = 0;
    for (const auto byte : image)
        parity ^= byte;
    // What follows the frame in its chunk is padding.
    const bool intact = parity == ramFrame[length + 2];
    ramFrame.clear();

    if (! intact)
    {
        sendLocked (report (loaderCommandReport, { 'U', 'F' }, loaderReportBytes));
        // Still receiving after a damaged frame, so the host can send that image again from its
        // length bytes.
        return;
    }
    ramLog.push_back (image);
    ++ramImagesThisBoot;
    sendLocked (report (loaderCommandReport, { 'U', 'A' }, loaderReportBytes));
    if (ramImagesThisBoot >= config.ramImagesToStart && ! faults.loaderNeverStarts)
    {
        loaderRunning = true;
        // Ends the RAM phase; until then handleLoaderData would keep treating flash data as
        // frames.
        receivingRamImages = false;
    }
}

void SimulatedWirelessUnit::handlePage (const Bytes& payload)
{
    std::lock_guard guard (lock);
    // A scripted answer replaces the whole handling: the page is neither stored nor logged, and
    // the offset stays put.
    if (! pageAnswers.empty())
    {
        auto answer = std::move (pageAnswers.front());
        pageAnswers.pop_front();
        sendLocked (report (pageReport, std::move (answer), pageAnswerBytes));
        return;
    }

    const auto offset = nextPageOffset;
    // Pages carry no offset, so they go where the last one ended. With a resume offset above zero,
    // the part before it is filled with zeros.
    if (appImage.size() < offset + payload.size())
        appImage.resize (offset + payload.size(), 0);
    std::copy (payload.begin(), payload.end(), appImage.begin() + offset);
    pageLog.push_back ({ offset, payload });
    nextPageOffset = offset + static_cast<std::uint32_t> (payload.size());

    // The last page is stored and logged but never acknowledged. The log survives restarts, so the
    // threshold counts pages over the unit's whole life.
    if (faults.leaveAfterPages && pageLog.size() >= *faults.leaveAfterPages)
    {
        leaveLocked (std::nullopt, currentProduct);
        return;
    }

    Bytes answer { 'A', 0 };
    // The acknowledgement names the next offset expected: after a 1024-byte page at 0 it is 1024.
    appendBigEndian32 (answer, nextPageOffset);
    sendLocked (report (pageReport, answer, pageAnswerBytes));
}

// ---- logs

std::vector<Bytes> SimulatedWirelessUnit::controlCommands() const
{
    std::lock_guard guard (lock);
    return controlLog;
}

std::vector<Bytes> SimulatedWirelessUnit::loaderCommands() const
{
    std::lock_guard guard (lock);
    return loaderLog;
}

// Holds each chunk whole, count bytes and padding included, and also those that carried RAM
// images.
std::vector<Bytes> SimulatedWirelessUnit::loaderDataChunks() const
{
    std::lock_guard guard (lock);
    return dataLog;
}

// Only images whose parity matched, without length or parity bytes.
std::vector<Bytes> SimulatedWirelessUnit::ramImages() const
{
    std::lock_guard guard (lock);
    return ramLog;
}

std::vector<SimulatedWirelessUnit::Page> SimulatedWirelessUnit::applicationPages() const
{
    std::lock_guard guard (lock);
    return pageLog;
}

Bytes SimulatedWirelessUnit::applicationImage() const
{
    std::lock_guard guard (lock);
    return appImage;
}

// One chunk can count twice: once for a count above 1070 and once for passing the credit limit.
int SimulatedWirelessUnit::creditViolations() const
{
    std::lock_guard guard (lock);
    return violations;
}

std::vector<Bytes> SimulatedWirelessUnit::sentReports() const
{
    std::lock_guard guard (lock);
    return sentLog;
}
} // namespace testsupport
