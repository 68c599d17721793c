/*
 * Sends one raw firmware image to a USB device in acknowledged chunks and waits for the device to
 * come back after its restart. The message thread loads the image, and start hands the run to the
 * worker, whose slices wait for the device, open it, transfer and watch for its return. The whole
 * transfer is a single step; when it fails, it is repeated from the first byte for a limited
 * number of attempts. A watchdog read at the start of each slice ends a run that takes too long.
 * The serial is shared between the threads under a lock.
 */
#include "OtaFirmwareUpdater.h"

#include <devices/SendHidCommand.h>
#include <firmware/catalogue/EmbeddedFirmware.h>
#include <firmware/catalogue/FirmwareFamily.h>
#include <hid/HidReports.h>

#include <BuildSettings.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int removalPollMs = 5;
constexpr std::size_t acknowledgementCountOffset = 6;

// Lowest byte first: 0x00012345 is written as 45 23 01 00 (hex). attempt uses this for the image
// length.
void putLittleEndian32 (std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t> (value >> (8 * i));
}
} // namespace

//==============================================================================
OtaFirmwareUpdater::OtaFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                        platform::clock::Clock* stepClock)
    : FirmwareUpdater (firmware), registry (hid), worker (thread), clock (platform::clock::Clock::orSystem (stepClock))
{
    watchdogStart = clock.nowMs();

    deviceId.changed.connect (&OtaFirmwareUpdater::onDeviceIdChanged, this);

    followDownloads ([this] { onDownloadStarted(); }, [this] { stateChanged (displayStateOf (step.load())); });

    onDeviceIdChanged (deviceId.get());
}

OtaFirmwareUpdater::~OtaFirmwareUpdater()
{
    stopFollowingDownloads();

    // Waits for a step that runs now: nothing below is touched by the worker afterwards.
    worker.removeTimeSliceClient (this);
    handle.reset();
    image.reset();
}

//==============================================================================
FirmwareUpdater::State OtaFirmwareUpdater::displayStateOf (int s) noexcept
{
    switch (s)
    {
        case waitingForFirmware: return State::WaitingForFirmware;
        case waitingForDevice:
        case opening:
        case transferring:
        case waitingForReturn: return State::Updating;
        case failed: return State::Failed;
        case succeeded: return State::Succeeded;
        default: return State::Idle;
    }
}

std::optional<std::uint32_t> OtaFirmwareUpdater::acknowledgedCount (const std::uint8_t* report, std::size_t length) noexcept
{
    // The count fills bytes 6 to 9, so the report must have at least 10 bytes. There, 00 10 00 00
    // (hex) gives 4096.
    if (report == nullptr || length < acknowledgementCountOffset + 4 || report[0] != 'C')
        return std::nullopt;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < 4; ++i)
        count |= static_cast<std::uint32_t> (report[acknowledgementCountOffset + i]) << (8 * i);
    return count;
}

//==============================================================================
void OtaFirmwareUpdater::onDeviceIdChanged (int id)
{
    setSerial ({});
    currentDeviceId = id;

    const auto device = registry.getDeviceInfo (id);
    if (! device)
        return;

    if (step.load() == idle && firmwareData != nullptr)
        firmwareData->requestFirmware (device, flashMode.get() == FlashMode::BuiltIn);

    setSerial (device->serialNumber);
}

void OtaFirmwareUpdater::onDownloadStarted()
{
    // A running update is never thrown back by another device's download.
    auto expected = static_cast<int> (idle);
    // A failed exchange puts the step it found into expected, so the second test holds only when
    // the updater was already waiting for firmware.
    if (step.compare_exchange_strong (expected, waitingForFirmware) || expected == waitingForFirmware)
        stateChanged (displayStateOf (waitingForFirmware));
}

void OtaFirmwareUpdater::selectFirmware (int id)
{
    // The image is the worker's while an update runs.
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;

    // Image and length change together: both are cleared here, and the length is set again only
    // for an image that passed the check.
    image.reset();
    imageLength = 0;

    if (const auto device = registry.getDeviceInfo (id))
    {
        // Latest relies on fetched firmware alone: without a source or a stream nothing is loaded,
        // and the built-in image does not take its place.
        if (flashMode.get() == FlashMode::Latest)
            image = firmwareData != nullptr ? firmwareData->takeFirmwareStream (device) : nullptr;
        else
            image = getEmbeddedFirmwareImage (device->productId, true);
        imageTag = { device->vendorId, device->productId };

        // Only a raw flash image of this product's family is ever sent.
        if (image != nullptr
            && (firmwareFamilyOf (device->vendorId, device->productId) != FirmwareFamily::rawImage || ! checkRawFirmwareImage (*image)))
            image.reset();

        if (image != nullptr)
            imageLength = static_cast<std::uint32_t> (image->getTotalLength());
    }

    // Always: start follows, and ends the update with Failed when nothing was loaded.
    firmwareReady();
}

void OtaFirmwareUpdater::start()
{
    // One update at a time: a start while one runs changes nothing.
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;

    currentDeviceId = deviceId.get();
    const auto device = registry.getDeviceInfo (deviceId.get());

    // Firmware taken for another device never reaches this one.
    if (image != nullptr && (! device || ! imageFits (*device)))
    {
        // Happens when the device is absent or its vendor or product differs from imageTag. The
        // run still starts; it then fails at the opening step, or through the watchdog if the
        // device does not appear.
        image.reset();
        imageLength = 0;
    }

    postToMessageThread ([this] { message.set ("Device"); });

    restartWatchdog();
    progress.set (0.0);
    retries = 0;
    step = waitingForDevice;
    worker.addTimeSliceClient (this);
}

//==============================================================================
int OtaFirmwareUpdater::useTimeSlice()
{
    // The watchdog applies to every step but is read only between slices, so a transfer in
    // progress is not cut short. Once failed is stored, the rest of this slice finishes the run.
    if (platform::clock::Clock::elapsedMs (watchdogStart.load(), clock.nowMs()) >= watchdogMs)
        step = failed;

    const int current = step.load();
    const int next = runStep (current);

    auto expected = current;
    // If the step was changed while this one ran, the result is dropped and the next slice goes on
    // from the stored step.
    if (next != current && ! step.compare_exchange_strong (expected, next))
        return stepIntervalMs;

    if (next == failed || next == succeeded)
    {
        finish (next);
        return stepIntervalMs;
    }

    return current == opening && next == transferring ? openWaitMs : stepIntervalMs;
}

int OtaFirmwareUpdater::runStep (int current)
{
    switch (current)
    {
        case waitingForDevice:
            return isTheDevice (registry.getDeviceInfo (currentDeviceId.load())) ? opening : current;

        case opening:
            if (image == nullptr)
                return failed;
            // Released before the new claim is requested; the assignment alone would let both
            // exist for a moment.
            handle.reset();
            handle = HidDevices::acquire (registry, currentDeviceId.load());
            return transferring;

        case transferring:
            if (attempt())
                return waitingForReturn;
            // retries counts the attempts after the first. If maxAttempts were 3, the first two
            // failures would lead to another attempt and the third to failed. Each retry gets a
            // full watchdog period.
            if (retries < maxAttempts - 1)
            {
                ++retries;
                restartWatchdog();
                return current;
            }
            return failed;

        case waitingForReturn:
            return isTheDevice (registry.getDeviceInfo (currentDeviceId.load())) ? succeeded : current;

        default:   // idle, waiting for firmware (a slot moves them), and the two ends
            return current;
    }
}

bool OtaFirmwareUpdater::attempt()
{
    const int id = currentDeviceId.load();
    if (image == nullptr)
        return false;

    command.fill (0);
    // The command is 'W' and then the image length in four bytes. No data goes out until the
    // device has answered with 'A' in reply[1].
    command[0] = 'W';
    putLittleEndian32 (command.data() + 1, imageLength);
    const auto started = sendHidCommand (commandReportId, 'W', command.data(), static_cast<std::uint16_t> (command.size()), reply.data(),
                                         static_cast<std::uint8_t> (reply.size()), id, registry, true, startReplyWaitMs);
    if (started != HidCommandResult::success || reply[1] != 'A')
        return false;

    if (! transfer())
        return false;

    command.fill (0);
    command[0] = 'R';
    {
        // The lock covers this write only, so it is free again during the wait below. The result
        // of the write is not used: if the device does not come back, the watchdog ends the run.
        const std::lock_guard exchange (registry.getExchangeLock());
        registry.writeReport (id, commandReportId, command.data(), static_cast<std::uint16_t> (command.size()));
    }

    // The device restarts: the registry forgets it, so that its return is seen as a new arrival.
    removed = false;
    // removed is cleared before this is posted; afterwards, the clearing could wipe out a call
    // that had already run.
    postToMessageThread ([this, id] {
        registry.removeDevice (id);
        removed = true;
    });
    const auto waitStart = clock.nowMs();
    // The wait has a limit because the message thread may itself be waiting for this step, as when
    // it runs the destructor, and then cannot run the posted call. The attempt counts as
    // successful either way.
    while (! removed.load() && platform::clock::Clock::elapsedMs (waitStart, clock.nowMs()) < removalWaitMs)
        clock.sleepMs (removalPollMs);
    return true;
}

bool OtaFirmwareUpdater::transfer()
{
    // The check in selectFirmware or an earlier attempt may have moved the position, so each
    // transfer goes back to the first byte.
    if (! image->setPosition (0))
        return false;

    const int id = currentDeviceId.load();
    std::vector<std::uint8_t> buffer (dataReportBytes, 0);
    std::uint32_t sent = 0;

    while (sent < imageLength)
    {
        std::fill (buffer.begin(), buffer.end(), std::uint8_t { 0 });
        // A report holds a two-byte length, low byte first, then the data, then zeros; a chunk of
        // 300 bytes would begin with 44 and 1. maxChunkBytes must stay at least two below
        // dataReportBytes, or the read would run past the buffer.
        const auto n = static_cast<std::uint16_t> (std::min<std::uint32_t> (imageLength - sent, maxChunkBytes));
        buffer[0] = static_cast<std::uint8_t> (n & 0xFF);
        buffer[1] = static_cast<std::uint8_t> (n >> 8);
        // A stream that ends before its length would send zeros as firmware.
        if (image->read (buffer.data() + 2, n) != n)
            return false;

        // A lost packet shows as a missing acknowledgement.
        registry.writeReport (id, dataReportId, buffer.data(), static_cast<std::uint16_t> (buffer.size()));
        sent += n;

        // No count is awaited for the last chunk. The 'W' reply below, with 'A' in its second
        // byte, confirms the whole image instead.
        if (sent == imageLength)
            break;
        if (! awaitAcknowledgement (sent))
            return false;

        postToMessageThread ([this, value = static_cast<double> (sent) / static_cast<double> (imageLength)] { progress.set (value); });
    }

    reply.fill (0);
    return readReportMatching ('W', reply.data(), static_cast<std::uint8_t> (reply.size()), id, registry, completionWaitMs)
           && reply[1] == 'A';
}

bool OtaFirmwareUpdater::awaitAcknowledgement (std::uint32_t sent)
{
    const int id = currentDeviceId.load();
    const auto since = clock.nowMs();
    for (;;)
    {
        // Everything queued is looked at before the next pause; stale counts are passed over.
        acknowledgement.fill (0);
        while (registry.readInputReport (id, acknowledgement.data(), static_cast<std::uint8_t> (acknowledgement.size()), 0))
        {
            // The count must equal sent exactly: when 2000 bytes are out, a late report of 1000 is
            // read and dropped. A report that is no acknowledgement yields no value, which
            // compares unequal.
            if (acknowledgedCount (acknowledgement.data(), acknowledgement.size()) == sent)
                return true;
            acknowledgement.fill (0);
        }
        // Tested after the queue has been emptied, so an acknowledgement already waiting there is
        // found even if this thread woke up late.
        if (platform::clock::Clock::elapsedMs (since, clock.nowMs()) >= acknowledgementWaitMs)
            return false;
        clock.sleepMs (1);
    }
}

void OtaFirmwareUpdater::finish (int finalStep)
{
    worker.removeTimeSliceClient (this);
    restartWatchdog();
    handle.reset();
    // Stored before the call is posted, so whoever hears the outcome finds an updater that accepts
    // a new start.
    step = idle;

    postToMessageThread ([this, outcome = displayStateOf (finalStep)] {
        if (deviceId.get() != -1)
            deviceId.set (-1);
        // A choice of BuiltIn lasts for one update, whatever its outcome.
        flashMode.set (FlashMode::Latest);
        progress.set (1.0);
        finished (outcome);
    });
}

//==============================================================================
bool OtaFirmwareUpdater::imageFits (const HidDeviceInfo& device) const
{
    return device.vendorId == imageTag.vendorId && device.productId == imageTag.productId;
}

bool OtaFirmwareUpdater::isTheDevice (const std::optional<HidDeviceInfo>& device) const
{
    if (! device || device->vendorId != BuildSettings::makerVendorId || device->productId != productId)
        return false;
    // The serial tells the device apart from another of the same product. The worker reads it here
    // while setSerial may replace it on the message thread, hence the lock.
    const std::lock_guard guard (serialLock);
    return device->serialNumber == serial;
}

void OtaFirmwareUpdater::setSerial (const juce::String& serialNumber)
{
    const std::lock_guard guard (serialLock);
    serial = serialNumber;
}

void OtaFirmwareUpdater::restartWatchdog()
{
    watchdogStart = clock.nowMs();
}
