/*
 * Carries out the steps of a firmware update on one unit, named by targetId, through the HID
 * registry. Application images go page by page: openSession fetches resumeOffset,
 * uploadApplicationImage sends from there, and sendPage moves it to wherever the unit asks next.
 * Loader images go by region: sendLoaderCommand announces the region and leaves the answer in
 * loaderReply, then data follows as credits allow until a completion arrives. Rebooting or
 * switching firmware drops the held handle and waits for the unit to settle.
 */
#include "WirelessUnitLink.h"

#include "Crc32.h"
#include "FirmwareArchiveEntry.h"

#include <hid/HidReports.h>

#include <BuildSettings.h>

#include <algorithm>
#include <mutex>

namespace
{
using namespace WirelessTransfer;

constexpr std::uint8_t acknowledgedByte = 'A';

// Owner callbacks may be unset; the fallback then stands in. Its type is the callback's own return
// type, so the caller's argument converts to it.
template <typename Function, typename... Args>
auto callOr (const Function& function, decltype (function (std::declval<Args>()...)) fallback, Args&&... args)
{
    return function ? function (std::forward<Args> (args)...) : fallback;
}
} // namespace

WirelessUnitLink::WirelessUnitLink (HidDevices& r, Owner o, platform::clock::Clock* c)
    : registry (r), owner (std::move (o)), clock (platform::clock::Clock::orSystem (c))
{
}

void WirelessUnitLink::takeHandle()
{
    // The new handle is acquired before the assignment lets go of the old one, so a replacement
    // leaves no moment without a handle.
    auto fresh = HidDevices::acquire (registry, targetId);
    handle = std::move (fresh);
}

void WirelessUnitLink::dropHandle()
{
    handle.reset();
}

// At least one attempt; between attempts about a millisecond on the clock, until budgetMs passed.
template <typename Attempt>
bool WirelessUnitLink::pollFor (std::uint32_t budgetMs, Attempt&& attempt)
{
    // Time is checked only after a failed attempt, so an answer that arrives during the last pause
    // still counts. A slow attempt is not interrupted and can overrun the budget.
    const auto start = clock.nowMs();
    for (;;)
    {
        if (attempt())
            return true;
        if (platform::clock::Clock::elapsedMs (start, clock.nowMs()) >= budgetMs)
            return false;
        clock.sleepMs (1);
    }
}

bool WirelessUnitLink::sendCommand (std::uint8_t command, std::uint32_t timeoutMs, std::initializer_list<std::uint8_t> parameters)
{
    return sendWirelessCommand (command, targetId, timeoutMs, registry, reply, parameters);
}

bool WirelessUnitLink::openSession()
{
    if (owner.postMessage)
        owner.postMessage (unitKind == transmitterUnit ? "TX" : unitKind == receiverUnit ? "RX" : "Device");

    // A failed select ends the session before 'O' is sent.
    if (callOr (owner.sendsSelectFirst, false) && ! sendCommand ('S', selectWaitMs))
        return false;

    const bool withParameter = callOr (owner.opensWithParameter, false);
    const bool opened = withParameter ? sendCommand ('O', openWaitMs, { 1 }) : sendCommand ('O', openWaitMs);
    if (! opened)
        return false;

    // Bytes 2..5 hold the offset the unit wants first, so an upload can start partway: 00 00 06 00
    // is 1536, the second page. It is taken now because the next sendCommand is handed the same
    // reply buffer.
    resumeOffset = readBigEndian32 (reply.data() + 2);
    return true;
}

bool WirelessUnitLink::rebootDevice()
{
    if (handle == nullptr)
        takeHandle();

    // The temporary handle covers just the write and is gone before the registry is told that the
    // device was removed. If the write fails, the unit stays registered and the held handle is
    // kept.
    bool written = false;
    {
        const auto temporary = HidDevices::acquire (registry, targetId);
        written = sendCommand ('R', 0);
    }
    if (! written)
        return false;

    registry.markDeviceRemoved (targetId);
    if (owner.postProgress)
        owner.postProgress (-1.0);
    dropHandle();
    // The step clock is restarted after this wait, so the settling time is not charged to the next
    // step.
    clock.sleepMs (rebootSettleMs);
    if (owner.restartStepClock)
        owner.restartStepClock();
    return true;
}

WirelessUnitLink::SwitchOutcome WirelessUnitLink::switchToUpdatedFirmware (const juce::String& serialNumber)
{
    if (handle == nullptr)
        takeHandle();

    // Looked up before 'Z' goes out, while targetId still names the unit as it is registered now;
    // the product id decides below what it returns as.
    const auto info = registry.getDeviceInfo (targetId);
    if (! info || ! sendCommand ('Z', 0))
        return {};

    SwitchOutcome outcome { true, std::nullopt };
    // These two products come back under another product id, 30 as 45 and 31 as 46, so targetId
    // has to follow or later calls would address a device that is gone. The new id is built from
    // serialNumber, which must therefore be this unit's. For other products the id stays and
    // newDeviceId is empty.
    if (info->productId == 30 || info->productId == 31)
    {
        const std::uint16_t returningAs = info->productId == 30 ? 45 : 46;
        const int returningId = makeHidDeviceId (BuildSettings::makerVendorId, returningAs, serialNumber);
        targetId = returningId;
        outcome.newDeviceId = returningId;
    }

    dropHandle();
    clock.sleepMs (switchSettleMs);
    if (owner.restartStepClock)
        owner.restartStepClock();
    return outcome;
}

// 'b' follows only an accepted 'a'. It gets a second try after a pause, without repeating 'a'.
bool WirelessUnitLink::restartPass()
{
    if (! sendCommand ('a', restartPassWaitMs))
        return false;
    if (sendCommand ('b', restartPassWaitMs))
        return true;
    clock.sleepMs (restartPassRetryMs);
    return sendCommand ('b', restartPassWaitMs);
}

bool WirelessUnitLink::sendLoaderCommand (std::uint8_t command, const std::vector<std::uint8_t>& parameters)
{
    const auto payload = loaderCommand (command, parameters);
    if (! payload)
        return false;

    // Held over both write and read, so that no other holder of this lock can take the reply in
    // between.
    std::lock_guard exchangeGuard (registry.getExchangeLock());
    // Cleared so that an 'A' left from the previous command cannot pass for this one's. After
    // success, verifyRegion reads its checksum from the same buffer.
    loaderReply.fill (0);
    if (! registry.writeReport (targetId, loaderCommandReportId, payload->data(), static_cast<std::uint16_t> (payload->size())))
        return false;
    return readReportMatching (command, loaderReply.data(), static_cast<std::uint8_t> (loaderReply.size()), targetId, registry,
                               loaderReplyWaitMs)
           && loaderReply[1] == acknowledgedByte;
}

bool WirelessUnitLink::sendLoaderData (const std::uint8_t* data, std::size_t length, bool withLengthPrefix)
{
    if (length > maxLoaderDataPerCall)
        return false;

    // Either way a report is 1072 bytes: 1070 of data after a two-byte length, or data alone. With
    // the prefix, 3000 bytes go as 1070, 1070 and 860.
    const auto room = withLengthPrefix ? loaderDataBytesWithLength : loaderDataBytes;
    const std::size_t lead = withLengthPrefix ? 2 : 0;
    std::array<std::uint8_t, loaderDataBytes> payload {};

    for (std::size_t position = 0; position < length;)
    {
        const auto count = std::min (room, length - position);
        // The report goes out at full size even for a short last piece; without this it would
        // carry bytes of the piece before.
        payload.fill (0);
        if (withLengthPrefix)
        {
            payload[0] = static_cast<std::uint8_t> (count);
            payload[1] = static_cast<std::uint8_t> (count >> 8);
        }
        std::copy_n (data + position, count, payload.begin() + static_cast<std::ptrdiff_t> (lead));

        // Taken anew for each report, so other exchanges can get in between pieces.
        std::lock_guard exchangeGuard (registry.getExchangeLock());
        if (! registry.writeReport (targetId, loaderDataReportId, payload.data(), static_cast<std::uint16_t> (payload.size())))
            return false;
        position += count;
    }
    return true;
}

std::optional<std::uint32_t> WirelessUnitLink::awaitLoaderCredit (std::uint32_t offsetSent, std::uint32_t regionStart)
{
    std::optional<std::uint32_t> credit;
    std::array<std::uint8_t, loaderReportBytes> report {};
    pollFor (loaderCreditWaitMs, [&]
    {
        // Everything queued is looked at before the next pause.
        while (registry.readInputReport (targetId, report.data(), static_cast<std::uint8_t> (report.size()), 0))
        {
            // Other reports are read and discarded. A credit report for another region, or one
            // outside the window, gives no credit and the search goes on.
            if (const auto flow = readCreditReport (report.data(), report.size()))
                credit = creditFor (*flow, offsetSent, regionStart);
            // The size passed on is the buffer's, not the number of bytes received, so leftovers
            // of a longer report would be read as part of the next.
            report.fill (0);
            if (credit)
                return true;
        }
        return false;
    });
    return credit;
}

bool WirelessUnitLink::awaitLoaderAck (std::optional<std::uint8_t> command, std::optional<std::uint32_t> value)
{
    std::array<std::uint8_t, loaderReportBytes> report {};
    return pollFor (loaderAckWaitMs, [&]
    {
        // Reports that do not match are used up here, including credit reports still queued from
        // the data phase.
        while (registry.readInputReport (targetId, report.data(), static_cast<std::uint8_t> (report.size()), 0))
        {
            if (isLoaderCompletion (report.data(), report.size(), command, value))
                return true;
            report.fill (0);
        }
        return false;
    });
}

bool WirelessUnitLink::sendRamImage (juce::InputStream& image)
{
    const auto bytes = readArchiveEntry (image, static_cast<std::int64_t> (maxRamImageBytes));
    if (! bytes)
        return false;
    const auto frame = ramImageFrame (static_cast<const std::uint8_t*> (bytes->getData()), bytes->getSize());
    // Sent without the per-report length, since the frame begins with its own. No credits are
    // awaited, and a completion of any command is accepted.
    return frame && sendLoaderData (frame->data(), frame->size(), false) && awaitLoaderAck (std::nullopt, std::nullopt);
}

WirelessUnitLink::RegionCheck WirelessUnitLink::verifyRegion (const ImageBlock& block, bool radio)
{
    // The main processor's loader checks whole 16-bit words.
    std::vector<std::uint8_t> widened;
    const auto* data = block.data.data();
    auto size = block.data.size();
    // Padding goes into a copy, so the caller's block is unchanged. Length and CRC both use the
    // padded size: 1001 bytes are checked as 1002.
    if (! radio && size % 2 != 0)
    {
        widened = block.data;
        widened.push_back (0xFF);
        data = widened.data();
        size = widened.size();
    }

    RegionCheck check;
    check.commandOk = sendLoaderCommand (radio ? verifyRadio : verifyMain,
                                         regionParameters (block.start, static_cast<std::uint32_t> (size)));
    // commandOk tells a failed exchange from differing contents; the CRC bytes mean something only
    // when it is true.
    check.match = check.commandOk && crc32 (data, size) == readLittleEndian32 (loaderReply.data() + 2);
    return check;
}

bool WirelessUnitLink::writeRegion (ImageBlock& block, bool radio)
{
    if (block.data.empty())
        return false;

    // Widens the block to whole flash pages, in the caller's object, so a later verifyRegion
    // covers the padding too. Start 0x1010 with 500 bytes gets 16 bytes in front and 252 behind:
    // start 0x1000, length 768, end 0x1300, startPage 16, endPage 19. End and endPage are thus one
    // past the last.
    const auto lead = block.start % flashPageBytes;
    block.data.insert (block.data.begin(), lead, 0xFF);
    block.start -= lead;
    if (const auto tail = block.data.size() % flashPageBytes; tail != 0)
        block.data.insert (block.data.end(), flashPageBytes - tail, 0xFF);
    const auto length = static_cast<std::uint32_t> (block.data.size());
    block.end = block.start + length;
    block.startPage = block.start / flashPageBytes;
    block.endPage = block.end / flashPageBytes;

    const auto command = radio ? programRadio : programMain;
    const auto flags = radio ? std::vector<std::uint8_t> { 1, 0, 0 } : std::vector<std::uint8_t> { 0, 0, 1 };
    if (! sendLoaderCommand (command, regionParameters (block.start, length, flags)))
        return false;

    for (std::uint32_t sent = 0; sent < length;)
    {
        // Each credit is worked out against everything sent so far. With nothing written, the
        // first is 14,000; once that is sent, no more is granted until the written count rises,
        // and at 4,000 written the next credit is 4,000.
        const auto credit = awaitLoaderCredit (sent, block.start);
        if (! credit)
            return false;
        const auto count = std::min (*credit, length - sent);
        if (! sendLoaderData (block.data.data() + sent, count, true))
            return false;
        sent += count;
    }

    // Matching the padded start as well as the letter keeps a completion of another region from
    // ending this one.
    return awaitLoaderAck (command, block.start);
}

bool WirelessUnitLink::sendPage (const std::uint8_t* page, std::uint8_t& status, bool& done)
{
    // Kept until the answer is in or the wait is over, so other users of the lock may be held up
    // for about four seconds.
    std::lock_guard exchangeGuard (registry.getExchangeLock());
    if (! registry.writeReport (targetId, applicationPageReportId, page, static_cast<std::uint16_t> (applicationPageBytes)))
        return false;

    std::optional<PageAnswer> answer;
    std::array<std::uint8_t, pageAnswerBytes> report {};
    pollFor (pageAnswerWaitMs, [&]
    {
        report.fill (0);
        // The first report to arrive settles the page, even one of an unknown kind, which then
        // counts as a failure.
        if (registry.readInputReport (targetId, report.data(), static_cast<std::uint8_t> (report.size()), 0))
            answer = readPageAnswer (report.data(), report.size());
        return answer.has_value();
    });

    if (! answer)
        return false;
    switch (answer->kind)
    {
        // True means here that an answer came, not that the upload went well; the caller has to
        // judge status. resumeOffset stays as it was.
        case PageAnswer::Kind::ended:
            done = true;
            status = answer->status;
            return true;
        case PageAnswer::Kind::taken:
            resumeOffset = answer->nextOffset;
            return true;
        case PageAnswer::Kind::other:
            break;
    }
    return false;
}

std::unique_ptr<juce::InputStream> WirelessUnitLink::findArchiveEntry (const juce::StringArray& nameParts)
{
    auto* archive = callOr (owner.firmwareArchive, static_cast<juce::ZipFile*> (nullptr));
    if (archive == nullptr)
        return nullptr;
    // The leading :: is needed because this member hides the free function of the same name.
    return ::findArchiveEntry (*archive, nameParts);
}

bool WirelessUnitLink::uploadApplicationImage()
{
    if (! registry.getDeviceInfo (targetId))
        return false;

    // Any kind but the receiver takes the transmitter names.
    const auto& names = unitKind != receiverUnit ? owner.appImageTx : owner.appImageRx;
    const auto entry = findArchiveEntry (callOr (names, juce::StringArray()));
    if (entry == nullptr)
        return false;
    const auto image = readArchiveEntry (*entry);
    if (! image || image->getSize() == 0)
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (image->getData());
    const auto total = static_cast<std::uint32_t> (image->getSize());
    // Rounds up: 4000 bytes make 3 pages. Sending each page once adds 0.25 to the progress in all.
    const auto pages = (total + applicationPageBytes - 1) / applicationPageBytes;
    const auto progressPerPage = 0.25 / static_cast<double> (pages);
    // The unit chooses the next offset and may ask for the same page again, so a total budget of
    // sends keeps the loop finite.
    auto sendsLeft = static_cast<std::int64_t> (pages) * maxSendsPerPage;

    std::array<std::uint8_t, applicationPageBytes> page {};
    for (;;)
    {
        // Must come before the subtraction, which is unsigned and would wrap. An offset equal to
        // total means that the unit has everything, which is a success even if no page was sent.
        if (resumeOffset > total)
            return false;
        const auto left = total - resumeOffset;
        if (left == 0)
            break;
        if (sendsLeft-- <= 0)
            return false;

        // Whole pages first; the last piece goes as a page of its own bytes and zeros.
        const auto count = std::min<std::size_t> (left, applicationPageBytes);
        page.fill (0);
        std::copy_n (bytes + resumeOffset, count, page.begin());

        std::uint8_t status = 0;
        bool done = false;
        if (! sendPage (page.data(), status, done))
            return false;
        if (owner.addProgress)
            owner.addProgress (progressPerPage);
        if (done)
        {
            if (! isSuccessfulEnd (status))
                return false;
            break;
        }
        // A short page is the last, so its next offset is not consulted. For 4000 bytes an answer
        // of 4608, the end of the third whole page, would otherwise fail the range check above.
        if (count < applicationPageBytes)
            break;
    }

    if (owner.postProgress)
        owner.postProgress (1.0);
    return true;
}
