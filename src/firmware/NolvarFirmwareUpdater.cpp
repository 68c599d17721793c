/*
 * Updates a USB device and its transmitters, one target after another, as a state machine on a
 * worker thread. The message thread picks an archive, and start settles the target list, stores
 * the first step and joins the worker. Each time slice runs one step and stores the next: wait for
 * the device, load and announce the image, send it, restart, wait for the return. A failed target
 * leads back to the first wait until the failures run out. The worker changes observable values
 * through calls posted to the message thread; step, device id and pause flag are atomic, and the
 * serial is locked.
 */
#include "NolvarFirmwareUpdater.h"

#include "FirmwareArchiveEntry.h"

#include <firmware/catalogue/EmbeddedFirmware.h>
#include <firmware/catalogue/FirmwareFamily.h>
#include <firmware/catalogue/WirelessControlCommands.h>

#include <algorithm>
#include <cstring>

namespace
{
FirmwareVersion versionOf (const HidDeviceInfo& device)
{
    return { device.firmwareVersion[0], device.firmwareVersion[1], device.firmwareVersion[2] };
}

// Devices from this version on take the long transmitter blocks and the short pauses.
constexpr FirmwareVersion fastTransferVersion { 0, 2, 1 };
constexpr FirmwareVersion oldestUpdatableVersion { 0, 3, 0 };

const char* targetLabel (int target)
{
    switch (target)
    {
        case NolvarFirmwareUpdater::transmitter1: return "TX1";
        case NolvarFirmwareUpdater::transmitter2: return "TX2";
        default: return "RX";
    }
}
} // namespace

//==============================================================================
NolvarFirmwareUpdater::NolvarFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                              platform::clock::Clock* stepClock)
    : FirmwareUpdater (firmware), registry (hid), worker (thread), clock (platform::clock::Clock::orSystem (stepClock))
{
    lastActivity = clock.nowMs();

    deviceId.changed.connect (&NolvarFirmwareUpdater::onDeviceIdChanged, this);
    paused.changed.connect (&NolvarFirmwareUpdater::onPausedChanged, this);

    followDownloads ([this] { onDownloadStarted(); }, [this] { stateChanged (displayStateOf (step.load())); });

    // The connected slot hears only later changes, so the id already set is handled here. This
    // comes after followDownloads because it may request firmware, and the start of that download
    // has to be heard.
    onDeviceIdChanged (deviceId.get());
}

NolvarFirmwareUpdater::~NolvarFirmwareUpdater()
{
    stopFollowingDownloads();

    // Waits for a step that runs now: nothing below is touched by the worker afterwards.
    worker.removeTimeSliceClient (this);
    archive.reset();
    handle.reset();
}

//==============================================================================
FirmwareUpdater::State NolvarFirmwareUpdater::displayStateOf (int s) noexcept
{
    switch (s)
    {
        case waitingForFirmware: return State::WaitingForFirmware;
        case waitingForDevice:
        case startingTarget:
        case sendingImage:
        case waitingAfterRestart:
        case waitingForReturn: return State::Updating;
        case failed: return State::Failed;
        case succeeded: return State::Succeeded;
        default: return State::Idle;
    }
}

bool NolvarFirmwareUpdater::isNolvarProduct (std::uint16_t productId) noexcept
{
    return productId == 105 || productId == 106 || productId == 125 || productId == 129;
}

// The product id matters only for the receiver: both transmitters take nolvar_tx, and a product
// other than 125 or 129 falls through to nolvar_rx.
const char* NolvarFirmwareUpdater::boardNameFor (int t, std::uint16_t productId) noexcept
{
    if (t != receiver)
        return "nolvar_tx";
    if (productId == 125)
        return "nolvar_crx";
    if (productId == 129)
        return "nolvar_camrx";
    return "nolvar_rx";
}

std::uint32_t NolvarFirmwareUpdater::blockLengthFor (int t, FirmwareVersion version) noexcept
{
    if (t == receiver)
        return 1536;
    return version.isAtLeast (fastTransferVersion) ? 2016 : 63;
}

std::optional<FirmwareVersion> NolvarFirmwareUpdater::versionFromReply (const std::uint8_t* bytes, std::size_t length) noexcept
{
    if (bytes == nullptr || length < 6)
        return std::nullopt;
    // Example: bytes 2 to 5 holding 21 03 00 00 (hex) make the word 0x0321, which reads as 3.2.1.
    // Minor and patch have four bits each, so neither exceeds 15, and bytes 4 and 5 do not reach
    // the result.
    const auto word = static_cast<std::uint32_t> (bytes[2]) | (static_cast<std::uint32_t> (bytes[3]) << 8)
                      | (static_cast<std::uint32_t> (bytes[4]) << 16) | (static_cast<std::uint32_t> (bytes[5]) << 24);
    return FirmwareVersion { static_cast<std::uint8_t> ((word >> 8) & 0xFF), static_cast<std::uint8_t> ((word >> 4) & 0x0F),
                             static_cast<std::uint8_t> (word & 0x0F) };
}

NolvarFirmwareUpdater::BlockAnswer NolvarFirmwareUpdater::readBlockAnswer (const std::uint8_t* bytes, std::size_t length) noexcept
{
    BlockAnswer answer;
    if (bytes == nullptr || length < blockAnswerBytes)
        return answer;
    if (bytes[0] == 'S')
    {
        answer.kind = BlockAnswer::ended;
        answer.status = bytes[1];
    }
    else if (bytes[0] == 'A' || bytes[0] == 'C')
    {
        answer.kind = BlockAnswer::accepted;
        // Big-endian, unlike the version word: bytes 00 00 06 00 (hex) give 1536, the start of the
        // receiver's second block.
        answer.nextOffset = (static_cast<std::uint32_t> (bytes[2]) << 24) | (static_cast<std::uint32_t> (bytes[3]) << 16)
                            | (static_cast<std::uint32_t> (bytes[4]) << 8) | static_cast<std::uint32_t> (bytes[5]);
    }
    return answer;
}

std::optional<juce::MemoryBlock> NolvarFirmwareUpdater::findBoardImage (const void* bytes, std::size_t length, const char* boardName)
{
    // The stream reads the caller's bytes in place (false means no copy), and the ZipFile refers
    // to the stream without owning it. Both end with this call, so the image is returned in a
    // block of its own.
    juce::MemoryInputStream stream (bytes, length, false);
    if (! checkZipFirmwareArchive (stream))
        return std::nullopt;
    stream.setPosition (0);
    juce::ZipFile zip (stream);
    const auto entry = findArchiveEntry (zip, { boardName });
    if (entry == nullptr)
        return std::nullopt;
    auto block = readArchiveEntry (*entry);
    if (! block || block->getSize() == 0)
        return std::nullopt;
    return block;
}

//==============================================================================
void NolvarFirmwareUpdater::onDeviceIdChanged (int id)
{
    // The old serial goes first, so an id the registry does not know leaves no previous serial
    // behind for isSameDevicePresent to match.
    setSerial ({});
    currentDeviceId = id;

    const auto device = registry.getDeviceInfo (id);
    if (! device)
        return;

    if (step.load() == idle && firmwareData != nullptr)
        firmwareData->requestFirmware (device, flashMode.get() == FlashMode::BuiltIn);

    setSerial (device->serialNumber);
}

void NolvarFirmwareUpdater::onPausedChanged (bool isPaused)
{
    // The time is renewed before pausedCopy is cleared. In the other order a slice could find the
    // pause over but the time still old, and fail a waiting step because the pause counted toward
    // waitLimitMs.
    if (! isPaused)
        touch();
    pausedCopy = isPaused;
}

void NolvarFirmwareUpdater::onDownloadStarted()
{
    // A running update is never thrown back by another device's download.
    auto expected = static_cast<int> (idle);
    // A failed exchange puts the step it found into expected. So idle moves to waitingForFirmware,
    // waitingForFirmware is reported again, and a running step such as sendingImage is neither
    // changed nor reported.
    if (step.compare_exchange_strong (expected, waitingForFirmware) || expected == waitingForFirmware)
        stateChanged (displayStateOf (waitingForFirmware));
}

//==============================================================================
void NolvarFirmwareUpdater::selectFirmware (int id)
{
    // The archive is the worker's while an update runs.
    if (const int s = step.load(); s == idle || s == waitingForFirmware)
    {
        archive.reset();

        if (const auto device = registry.getDeviceInfo (id))
        {
            std::unique_ptr<juce::InputStream> stream;
            if (firmwareData != nullptr && firmwareData->isOnline())
                stream = firmwareData->takePreparedStream (*device);
            // The built-in image steps in only when no stream was obtained. A fetched stream that
            // fails the check below is not replaced, and archive stays null.
            if (stream == nullptr)
                stream = getEmbeddedFirmwareImage (device->productId, false);

            // The check may move the read position, so the stream is rewound before the ZipFile
            // reads it. With true, the ZipFile takes ownership of the released stream.
            if (stream != nullptr && checkZipFirmwareArchive (*stream) && stream->setPosition (0))
                archive = std::make_unique<juce::ZipFile> (stream.release(), true);
        }
    }

    // Always: start follows, and fails the update when the device or its archive is missing.
    firmwareReady();
}

void NolvarFirmwareUpdater::updateAllParts()
{
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;
    targets = { transmitter1, transmitter2, receiver };
    target = transmitter1;
    // Keeps the next start from rebuilding the list. That start clears the flag, so the choice
    // lasts for one update.
    presetTargets = true;
}

bool NolvarFirmwareUpdater::isEligible (const std::optional<HidDeviceInfo>& device) const
{
    return device.has_value() && isNolvarProduct (device->productId) && versionOf (*device).isAtLeast (oldestUpdatableVersion);
}

void NolvarFirmwareUpdater::start()
{
    // One update at a time.
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;

    currentDeviceId = deviceId.get();
    const auto device = registry.getDeviceInfo (currentDeviceId.load());
    const bool eligible = isEligible (device);

    touch();
    progress.set (0.0);
    sentProgress = 0.0;
    failures = targetTries = versionWaits = 0;
    // The version queries below talk to the device, so it is claimed before them.
    claimDevice();

    if (! presetTargets)
    {
        targets.clear();
        // A device that cannot be updated is not asked anything.
        if (eligible)
        {
            if (transmitterNeedsUpdate (1))
                targets.push_back (transmitter1);
            if (transmitterNeedsUpdate (2))
                targets.push_back (transmitter2);
        }
        // The receiver is in the list in every case, so front below has an element. When neither
        // transmitter needs an update, the receiver is the only target.
        targets.push_back (receiver);
    }
    presetTargets = false;
    target = targets.front();

    // The run's fields are set before the worker gets this client. An ineligible device starts at
    // failed, so its outcome is reported by the same ending as that of a failed run.
    step = eligible ? waitingForDevice : failed;
    worker.addTimeSliceClient (this);
}

//==============================================================================
int NolvarFirmwareUpdater::useTimeSlice()
{
    // A pause takes hold between steps; a step already running goes on to its end. Returning
    // before the time check keeps a paused wait from expiring.
    if (pausedCopy.load())
        return stepIntervalMs;

    int waiting = step.load();
    // Only the three waits fall under this limit, 108 seconds after the last touch. A wait that
    // expires becomes failed, and the ending runs in this same slice.
    if ((waiting == waitingForDevice || waiting == waitingAfterRestart || waiting == waitingForReturn)
        && platform::clock::Clock::elapsedMs (lastActivity.load(), clock.nowMs()) >= waitLimitMs)
        step.compare_exchange_strong (waiting, failed);

    const int current = step.load();
    const int next = runStep (current);

    auto expected = current;
    // The result is stored only if the step is still the one that ran. The two endings store idle
    // themselves, so the exchange fails there and leaves the step as it is.
    if (next != current)
        step.compare_exchange_strong (expected, next);

    return stepIntervalMs;
}

int NolvarFirmwareUpdater::runStep (int current)
{
    switch (current)
    {
        case waitingForDevice:
            // startingTarget is entered from here, so each new try of a target gets its full
            // number of version waits.
            versionWaits = 0;
            return isSameDevicePresent() ? startingTarget : current;

        case startingTarget:
        {
            if (archive == nullptr || ! loadImage())
                return failed;

            claimDevice();
            // A transmitter that reports no version gets up to five waits of 2 seconds, one per
            // slice. On the sixth pass versionWaits is 5, so the condition is false and
            // beginTarget is tried anyway.
            if (target != receiver && ! transmitterHasVersion (target + 1) && versionWaits < maxVersionWaits)
            {
                ++versionWaits;
                clock.sleepMs (versionWaitMs);
                return current;
            }

            if (beginTarget())
            {
                postProgress (0.0);
                return sendingImage;
            }

            // failures counts across all targets of a run, and a success does not clear it.
            // Example: transmitter1 fails three times and is passed over; the following targets
            // can then fail once more, and the next failure, the fifth, ends the update.
            if (++failures > 4)
            {
                postProgress (0.0);
                return failed;
            }
            return advanceAfterFailure();
        }

        case sendingImage:
            if (sendImage())
            {
                rebootDevice();
                return waitingAfterRestart;
            }
            if (++failures > 4)
                return failed;   // the finishing step restarts the device
            return advanceAfterFailure();

        case waitingAfterRestart:
            postProgress (-1.0);
            // This sleep repeats on each pass while the device is away. The time limit is checked
            // between passes and counts from the touch in rebootDevice.
            clock.sleepMs (target == receiver ? receiverRestartWaitMs : transmitterRestartWaitMs);
            return isSameDevicePresent() ? waitingForReturn : current;

        case waitingForReturn:
            if (! isSameDevicePresent())
                return current;
            // The receiver is the last target, so its return completes the run.
            if (target == receiver)
                return succeeded;
            if (target == transmitter1 && hasTarget (transmitter2))
                target = transmitter2;
            else
                target = receiver;
            // The next target begins with a full time limit and no claim; startingTarget claims
            // the device again.
            touch();
            handle.reset();
            return waitingForDevice;

        case failed:
        case succeeded:
            rebootDevice();
            handle.reset();
            touch();
            failures = 0;
            // Idle is stored before finish posts its call, so whoever hears the outcome on the
            // message thread finds an updater that accepts a new selection.
            step = idle;
            if (current == succeeded)
                clock.sleepMs (500);
            finish (current);
            return idle;

        default:   // idle, waiting for the firmware
            return current;
    }
}

int NolvarFirmwareUpdater::advanceAfterFailure()
{
    advanceTarget();
    rebootDevice();
    // rebootDevice drops the claim only when its command was written; this covers the other case.
    handle.reset();
    return waitingForDevice;
}

void NolvarFirmwareUpdater::advanceTarget()
{
    if (target == receiver)
        return;
    // Failures one and two keep the transmitter, and the third moves on: from transmitter1 to
    // transmitter2 if it is listed, otherwise to the receiver. The receiver returned above, so its
    // retries end only through the failure count in runStep.
    if (++targetTries <= 2)
        return;
    targetTries = 0;
    target = (target == transmitter1 && hasTarget (transmitter2)) ? transmitter2 : receiver;
}

bool NolvarFirmwareUpdater::hasTarget (int t) const
{
    return std::find (targets.begin(), targets.end(), t) != targets.end();
}

//==============================================================================
bool NolvarFirmwareUpdater::loadImage()
{
    // Cleared first, so a failed load keeps nothing of the previous target's image. The caller has
    // already checked that archive is not null.
    image.reset();
    const auto device = registry.getDeviceInfo (currentDeviceId.load());
    if (! device)
        return false;
    const auto entry = findArchiveEntry (*archive, { boardNameFor (target, device->productId) });
    if (entry == nullptr)
        return false;
    auto block = readArchiveEntry (*entry);
    if (! block || block->getSize() == 0)
        return false;
    image = std::move (*block);
    return true;
}

bool NolvarFirmwareUpdater::beginTarget()
{
    // The label is built now and captured by value, because target may have moved on when the
    // message thread runs this.
    postToMessageThread ([this, label = juce::String (targetLabel (target))] { message.set (label); });

    const int id = currentDeviceId.load();
    if (target == receiver)
        return sendWirelessCommand ('O', id, commandWaitMs, registry, reply);

    // The command counts transmitters from 1 while Target counts from 0, so transmitter1 is sent
    // as 1.
    if (! sendWirelessValueCommand ('T', static_cast<std::uint8_t> (target + 1)))
        return false;

    for (int poll = 0; poll < readinessPolls; ++poll)
    {
        clock.sleepMs (1000);
        // A poll that gets no reply, or a value other than 1 or 2 in reply[2], only leads to the
        // next one. After the sixth, the target counts as failed.
        if (sendWirelessCommand ('5', id, commandWaitMs, registry, reply) && (reply[2] == 1 || reply[2] == 2))
            return true;
    }
    return false;
}

bool NolvarFirmwareUpdater::sendImage()
{
    const auto device = registry.getDeviceInfo (currentDeviceId.load());
    if (! device || image.getSize() == 0)
        return false;

    const auto version = versionOf (*device);
    const bool fast = version.isAtLeast (fastTransferVersion);
    const auto blockLength = blockLengthFor (target, version);
    const auto length = static_cast<std::uint32_t> (image.getSize());
    // Rounded up: a receiver image of 5000 bytes in blocks of 1536 needs 4 blocks, the last with
    // 392 image bytes, and maxBlocks becomes 16.
    const std::uint32_t count = (length + blockLength - 1) / blockLength;
    // A receiver that keeps naming earlier offsets is not followed for ever.
    const std::uint32_t maxBlocks = 2 * count + 8;
    const int pauseMs = fast ? 1 : (target == receiver ? 5 : 15);

    std::vector<std::uint8_t> block (blockLength, 0);
    const auto* data = static_cast<const std::uint8_t*> (image.getData());

    sentOffset = 0;
    std::uint32_t sentThrough = 0;   // every byte below this went in some block
    std::uint8_t status = 0;
    bool ended = false;
    for (std::uint32_t sent = 0; sentOffset < length; ++sent)
    {
        if (sent >= maxBlocks)
            return false;
        const auto blockStart = sentOffset;

        // The last piece goes as one whole block: its bytes, then zeros.
        const auto take = std::min (blockLength, length - sentOffset);
        std::fill (block.begin(), block.end(), std::uint8_t { 0 });
        std::memcpy (block.data(), data + sentOffset, take);

        const bool ok = sendImageBlock (block.data(), blockLength, status, ended);
        // Blocks that the receiver asks for again count too, so the sum can pass 1.0 and has to be
        // clamped.
        sentProgress = std::clamp (sentProgress + 1.0 / static_cast<double> (count), 0.0, 1.0);
        postProgress (sentProgress);
        if (! ok)
            return false;
        // An end report decides at once, before sentThrough is looked at: 'D' and 'R' count as
        // success even with blocks left to send, and another status fails the target.
        if (ended)
            return status == 'D' || status == 'R';
        // Only a block that joins the part already sent extends it. If the receiver takes the
        // block at 0 and then names 3072, that block starts past 1536, so sentThrough stays at
        // 1536 and the gap fails the final test.
        if (blockStart <= sentThrough)
            sentThrough = std::max (sentThrough, blockStart + take);
        clock.sleepMs (pauseMs);
    }

    // A receiver that names an offset past the image ends the loop: only a whole image succeeds.
    if (sentThrough < length)
        return false;
    postProgress (1.0);
    return true;
}

bool NolvarFirmwareUpdater::sendImageBlock (const std::uint8_t* block, std::uint32_t length, std::uint8_t& status, bool& ended)
{
    const int id = currentDeviceId.load();
    const auto reportId = target == receiver ? receiverBlockReportId : transmitterBlockReportId;

    // Held across the write and its answer, so another exchange under the same lock cannot come
    // between them or take the answer.
    std::lock_guard exchangeGuard (registry.getExchangeLock());
    if (! registry.writeReport (id, reportId, block, static_cast<std::uint16_t> (length)))
        return false;

    const auto writtenAt = juce::Time::getMillisecondCounter();
    std::array<std::uint8_t, blockAnswerBytes> answerBytes {};
    // The unsigned difference survives a wrap of the counter: written at 4294967000 and read at
    // 200, it gives 496 ms.
    while (juce::Time::getMillisecondCounter() - writtenAt < blockAnswerWindowMs)
    {
        answerBytes.fill (0);
        if (! registry.readInputReport (id, answerBytes.data(), static_cast<std::uint8_t> (answerBytes.size()), blockAnswerReadMs))
        {
            if (! registry.getDeviceInfo (id))
                return false;   // gone: no answer will come
            clock.sleepMs (1);
            juce::Thread::sleep (1);
            continue;
        }

        const auto answer = readBlockAnswer (answerBytes.data(), answerBytes.size());
        if (answer.kind == BlockAnswer::ended)
        {
            ended = true;
            status = answer.status;
            return true;
        }
        if (answer.kind == BlockAnswer::accepted)
        {
            // The receiver names the offset it wants next, which may lie before or after the
            // expected one. A transmitter moves on by a whole block, even for the padded last one:
            // 5000 bytes in blocks of 2016 end at 6048, which stops the loop in sendImage.
            sentOffset = target == receiver ? answer.nextOffset : sentOffset + length;
            return true;
        }
        clock.sleepMs (1);
        // A report of another kind fails the block at once; the loop goes round again only when
        // nothing was read.
        return false;
    }
    return false;
}

bool NolvarFirmwareUpdater::rebootDevice()
{
    // An earlier step may have dropped the claim, so it is taken again for this command.
    if (handle == nullptr)
        claimDevice();

    const int id = currentDeviceId.load();
    WirelessReply none {};
    const bool written = sendWirelessCommand ('R', id, 0, registry, none);
    if (written)
    {
        registry.markDeviceRemoved (id);
        postProgress (-1.0);
        handle.reset();
        clock.sleepMs (1000);
        // Comes after the sleep, so the full time limit is left for the device's return.
        touch();
    }
    return written;
}

std::optional<FirmwareVersion> NolvarFirmwareUpdater::queryTransmitterVersion (int n)
{
    if (! sendWirelessCommand ('U', currentDeviceId.load(), queryWaitMs, registry, reply, { static_cast<std::uint8_t> (n) }))
        return std::nullopt;
    return versionFromReply (reply.data(), reply.size());
}

bool NolvarFirmwareUpdater::transmitterHasVersion (int n)
{
    // No reply and a reported 0.0.0 both count as having no version, and startingTarget then
    // waits.
    const auto version = queryTransmitterVersion (n);
    return version.has_value() && *version != FirmwareVersion {};
}

bool NolvarFirmwareUpdater::transmitterNeedsUpdate (int n)
{
    const auto version = queryTransmitterVersion (n);
    // A transmitter that does not answer is listed for an update, while one that answers 0.0.0 is
    // left out. Otherwise only a strictly newer known version lists it, so an equal one does not.
    if (! version)
        return true;
    if (*version == FirmwareVersion {})
        return false;
    const auto device = registry.getDeviceInfo (currentDeviceId.load());
    if (! device || firmwareData == nullptr)
        return false;
    return firmwareData->getLatestVersion (device->productId) > *version;
}

bool NolvarFirmwareUpdater::sendWirelessValueCommand (std::uint8_t command, std::uint8_t value)
{
    return sendWirelessCommand (command, currentDeviceId.load(), commandWaitMs, registry, reply, { value });
}

void NolvarFirmwareUpdater::claimDevice()
{
    // The old claim is released before the new one is requested. With the assignment alone, both
    // would exist for a moment.
    handle.reset();
    handle = HidDevices::acquire (registry, currentDeviceId.load());
}

//==============================================================================
void NolvarFirmwareUpdater::finish (int finalStep)
{
    // The outcome is worked out before posting, since step is idle by then. Removing the client on
    // the message thread waits for a slice still running, so the worker is done with this object's
    // run before finished is called.
    postToMessageThread ([this, outcome = displayStateOf (finalStep)] {
        worker.removeTimeSliceClient (this);
        if (deviceId.get() != -1)
            deviceId.set (-1);
        progress.set (1.0);
        setSerial ({});
        finished (outcome);
    });
}

void NolvarFirmwareUpdater::postProgress (double value)
{
    postToMessageThread ([this, value] { progress.set (value); });
}

bool NolvarFirmwareUpdater::isSameDevicePresent() const
{
    const auto device = registry.getDeviceInfo (currentDeviceId.load());
    if (! device)
        return false;
    // The worker compares here while setSerial may replace the string on the message thread, so
    // both take this lock.
    const std::lock_guard guard (serialLock);
    return device->serialNumber == serial;
}

void NolvarFirmwareUpdater::setSerial (const juce::String& serialNumber)
{
    const std::lock_guard guard (serialLock);
    serial = serialNumber;
}

void NolvarFirmwareUpdater::touch()
{
    lastActivity = clock.nowMs();
}
