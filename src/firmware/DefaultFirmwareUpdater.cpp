/*
 * Drives a wired USB device through a firmware write, one step of a state machine per worker
 * slice. The message thread loads and checks the images, then start sets the first step and joins
 * the worker, whose useTimeSlice runs the step and stores the next one. Two of the waits are not
 * ended by the worker but by the deviceId slot, when the device is announced again. The atomic
 * step is what both threads steer by: it also tells whose turn it is to use the images. start
 * relies on what selectFirmware loaded, and finish leaves the worker before it posts the outcome.
 */
#include "DefaultFirmwareUpdater.h"

#include "WiredFirmwareImage.h"
#include "WiredUpdateReply.h"

#include <firmware/catalogue/EmbeddedFirmware.h>
#include <firmware/catalogue/FirmwareFamily.h>
#include <sync/SupportedUsbDevice.h>

#include <BuildSettings.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{
bool isOneOf (std::uint16_t productId, std::initializer_list<std::uint16_t> ids)
{
    return std::find (ids.begin(), ids.end(), productId) != ids.end();
}

FirmwareVersion versionOf (const HidDeviceInfo& device)
{
    return { device.firmwareVersion[0], device.firmwareVersion[1], device.firmwareVersion[2] };
}

bool isInUpdateMode (const HidDeviceInfo& device)
{
    return isUsbDeviceInUpdateMode (device.vendorId, device.productId);
}

// The last block of this in-place device may go unanswered: it restarts as it takes it.
constexpr std::uint16_t lastBlockUnansweredProductId = 34;
// The device that needs its version checked instead of its image to start.
constexpr std::uint16_t versionGatedProductId = 28;
} // namespace

//==============================================================================
DefaultFirmwareUpdater::DefaultFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                                platform::clock::Clock* stepClock)
    : FirmwareUpdater (firmware), registry (hid), worker (thread), clock (platform::clock::Clock::orSystem (stepClock))
{
    watchdogStart = clock.nowMs();

    deviceAddedConnection = registry.deviceAdded.connect (&DefaultFirmwareUpdater::onDeviceAdded, this);
    deviceId.changed.connect (&DefaultFirmwareUpdater::onDeviceIdChanged, this);
    paused.changed.connect (&DefaultFirmwareUpdater::onPausedChanged, this);

    followDownloads ([this] { onDownloadStarted(); }, [this] { stateChanged (displayStateOf (step.load())); });

    // Run once by hand for the id that deviceId already holds, so that the worker's copy of the id
    // and the remembered serial agree with it from the start.
    onDeviceIdChanged (deviceId.get());
}

DefaultFirmwareUpdater::~DefaultFirmwareUpdater()
{
    stopFollowingDownloads();
    deviceAddedConnection.disconnect();

    // Waits for a step that runs now: nothing below is touched by the worker afterwards.
    worker.removeTimeSliceClient (this);
    handle.reset();
    dropImages();
}

//==============================================================================
FirmwareUpdater::State DefaultFirmwareUpdater::displayStateOf (int s) noexcept
{
    switch (s)
    {
        case waitingForFirmware: return State::WaitingForFirmware;
        case waitingInNormalMode:
        case resettingToUpdateMode:
        case waitingInUpdateMode:
        case querying:
        case sendingMainImage:
        case waitingForReturn: return State::Updating;
        case failed: return State::Failed;
        case succeeded: return State::Succeeded;
        default: return State::Idle;
    }
}

// Product 26 at 2.0.1 gets report 0 and at 2.0.2 report 2, while product 28 gets 2 at each
// version. A device already in update mode gets 2 before its product is looked at.
std::uint8_t DefaultFirmwareUpdater::resetReportIdFor (const HidDeviceInfo& device)
{
    const auto version = versionOf (device);
    const bool readsReportTwo = isInUpdateMode (device) || isOneOf (device.productId, { 28, 51, 53, 58, 60, 62, 74, 76, 84, 90, 101, 122 })
                                || (device.productId == 21 && version.isAtLeast ({ 1, 1, 9 }))
                                || (device.productId == 26 && version.isAtLeast ({ 2, 0, 2 }));
    return readsReportTwo ? commandReportId : 0;
}

bool DefaultFirmwareUpdater::resetWaitsForReply (std::uint16_t productId) noexcept
{
    return ! isOneOf (productId, { 8, 9, 10, 11, 21, 22, 28, 29, 51, 52, 53, 54, 60, 61, 62, 63, 74, 75, 76, 77, 84, 90, 91, 101, 103, 122, 123 });
}

std::uint16_t DefaultFirmwareUpdater::updateModeProductIdOf (std::uint16_t vendorId, std::uint16_t productId)
{
    // The row itself: getUpdateModeProductId answers "none" both for an in-place device and for a
    // device without a row, which counts as one with an update mode.
    for (const auto& row : supportedUsbDevices)
        if (row.vendorId == vendorId && row.productId == productId)
            return row.updateModeProductId;
    // selectFirmware compares this result with noUpdateMode, so a device without a row is reset
    // first and not written in place.
    return 0;
}

// Product 27 at 1.0.2 needs it; at 1.0.3 or 1.1.0 it does not. The querying step asks again on
// each round, so a device that comes back with newer firmware goes on to the main image.
bool DefaultFirmwareUpdater::needsSecondImage (const HidDeviceInfo& device)
{
    const auto version = versionOf (device);
    return device.vendorId == BuildSettings::makerVendorId && device.productId == 27 && version.major == 1 && version.minor == 0
           && version.patch <= 2;
}

//==============================================================================
void DefaultFirmwareUpdater::onDeviceIdChanged (int id)
{
    // Cleared first and set again only when the registry knows the id, so an unknown id leaves no
    // serial of the last device behind.
    setSerial ({});
    currentDeviceId = id;

    const auto device = registry.getDeviceInfo (id);
    if (! device)
        return;

    // Fetched only while idle: during an update the id also changes when the device comes back
    // from a reset, and that must not ask for firmware again.
    if (step.load() == idle && firmwareData != nullptr)
        firmwareData->requestFirmware (device, flashMode.get() == FlashMode::BuiltIn);

    setSerial (device->serialNumber);

    // Announcing the id ends two waits: step 7 becomes 8, step 9 becomes 10, and other steps stay
    // as they are. A failed exchange writes the actual step into expected, which is why it is set
    // again before the second try.
    auto expected = static_cast<int> (waitingAfterLoaderCommand);
    if (! step.compare_exchange_strong (expected, sendingSecondImage))
    {
        expected = waitingAfterSecondImage;
        step.compare_exchange_strong (expected, pausingAfterSecondImage);
    }
}

void DefaultFirmwareUpdater::onDeviceAdded (int id)
{
    // Read once at entry, because setting deviceId below can itself move the step on through
    // onDeviceIdChanged.
    const int onEntry = step.load();
    if (onEntry == idle)
        return;

    const auto device = registry.getDeviceInfo (id);
    if (! device || ! hasRememberedSerial (*device))
        return;

    if (id != deviceId.get())
        deviceId.set (id);

    // The same device back under the same id: its id is announced again, which moves the waiting
    // step on.
    if (onEntry == waitingAfterLoaderCommand || onEntry == waitingAfterSecondImage)
        postToMessageThread ([this] { deviceId.notify(); });
}

void DefaultFirmwareUpdater::onPausedChanged (bool isPaused)
{
    // The watchdog restarts before the flag is cleared. In the other order the worker could run
    // with a start time from before the pause, and a pause of 30 s would fail the update at once
    // against the 20 s limit.
    if (! isPaused)
        restartWatchdog();
    pausedCopy = isPaused;
}

void DefaultFirmwareUpdater::onDownloadStarted()
{
    // Only an updater that waits to begin: a running update is never thrown back by another
    // device's download.
    auto expected = static_cast<int> (idle);
    // When the exchange fails, expected holds the actual step. A repeated download start while
    // already waiting is therefore reported again, and a running update reports nothing.
    if (step.compare_exchange_strong (expected, waitingForFirmware) || expected == waitingForFirmware)
        stateChanged (displayStateOf (waitingForFirmware));
}

//==============================================================================
void DefaultFirmwareUpdater::selectFirmware (int id)
{
    // The images are the worker's while an update runs.
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;

    // Dropped before the device is looked up, so an id that the registry does not know ends with
    // no image loaded instead of the previous device's.
    dropImages();

    if (const auto device = registry.getDeviceInfo (id))
    {
        // Latest takes only what firmwareData hands over; there is no fall back to the built-in
        // image when that is null.
        if (flashMode.get() == FlashMode::Latest)
            mainImage = firmwareData != nullptr ? firmwareData->takeFirmwareStream (device) : nullptr;
        else
            mainImage = getEmbeddedFirmwareImage (device->productId, true);
        imageTag = { device->vendorId, device->productId };

        const auto updateModeId = updateModeProductIdOf (device->vendorId, device->productId);
        inPlace = updateModeId == SupportedUsbDevice::noUpdateMode;

        // The device that may run old update-mode firmware gets the built-in second image with its
        // main image (when the program carries one), whether it starts in normal or in update mode.
        const bool takesSecondImage = device->vendorId == BuildSettings::makerVendorId
                                      && (isOneOf (updateModeId, { 26, 27 }) || isOneOf (device->productId, { 26, 27 }));
        // Set when an image is there but does not pass its checks; one bad image drops both. A
        // missing second image is not a refusal here: the querying step fails later, and only for
        // a device that needs it.
        bool refused = false;
        if (takesSecondImage)
        {
            secondImage = getEmbeddedQuarnSecondImage();
            if (secondImage != nullptr)
            {
                const auto layout = WiredFirmwareImage::read (*secondImage);
                refused = ! layout || ! checkRawFirmwareImage (*secondImage);
                secondImageLength = layout ? layout->length : 0;
            }
        }

        if (mainImage != nullptr && ! refused)
        {
            const auto layout = WiredFirmwareImage::read (*mainImage);
            // The layout is tested first, so the length below comes from a parsed image or is 0.
            refused = ! layout || firmwareFamilyOf (device->vendorId, device->productId) != FirmwareFamily::rawImage
                      || ! checkRawFirmwareImage (*mainImage);
            mainImageLength = layout ? layout->length : 0;
        }

        if (refused)
            dropImages();
    }

    // Always: start follows, and ends the update with Failed when nothing was loaded.
    firmwareReady();
}

void DefaultFirmwareUpdater::start()
{
    // One update at a time: a start while one runs changes nothing.
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;

    const auto device = registry.getDeviceInfo (deviceId.get());
    currentDeviceId = deviceId.get();

    // Firmware taken for another device never reaches this one.
    if (mainImage != nullptr && (! device || ! imageFits (*device)))
        dropImages();

    bool canStart = device.has_value() && mainImage != nullptr;
    if (device && device->productId == versionGatedProductId)
        canStart = versionOf (*device).isAtLeast ({ 1, 0, 0 });

    postToMessageThread ([this] { message.set ("Device"); });

    restartWatchdog();
    progress.set (0.0);
    secondImageSent = false;
    // canStart is tested first because device may be empty, and it is true only with a device. The
    // step is set after the values it depends on and before the worker is joined, so the first
    // slice finds them ready.
    step = ! canStart ? failed : isInUpdateMode (*device) ? waitingInUpdateMode : waitingInNormalMode;
    // A start that failed joins the worker too: its first slice sees the failed step and ends
    // through finish, so the outcome is posted the same way as for an update that ran.
    worker.addTimeSliceClient (this);
}

//==============================================================================
int DefaultFirmwareUpdater::useTimeSlice()
{
    // While paused no step runs and the watchdog is not tested either. The flag is read only here,
    // so a step that has begun still runs to its end.
    if (pausedCopy.load())
        return stepIntervalMs;

    // Written straight into the step: runStep hands failed back unchanged, and the test for a
    // final step below then calls finish in this same slice.
    if (platform::clock::Clock::elapsedMs (watchdogStart.load(), clock.nowMs()) >= watchdogMs)
        step = failed;

    const int current = step.load();
    const int next = runStep (current);

    // A slot that moved the machine while this step ran wins over the step's own move.
    auto expected = current;
    if (next != current && ! step.compare_exchange_strong (expected, next))
        return stepIntervalMs;

    if (next == failed || next == succeeded)
    {
        finish (next);
        return stepIntervalMs;
    }

    // Chosen by the step that just ran, not by the next one: the long gap must lie between the
    // pause step and the first look for the device in update mode.
    return current == pausingAfterSecondImage ? pauseAfterSecondImageMs : stepIntervalMs;
}

int DefaultFirmwareUpdater::runStep (int current)
{
    // Looked up anew in each slice, since the device may leave the bus or come back under another
    // id between two steps. known also asks for the remembered serial, so another device of the
    // same product is not taken for this one.
    const auto device = currentDevice();
    const bool present = device.has_value();
    const bool known = present && hasRememberedSerial (*device);

    // A waiting case returns current until its condition holds and leaves giving up to the
    // watchdog. The cases that send a reset or an image fail at once when the device is gone.
    switch (current)
    {
        case waitingInNormalMode:
            // An in-place device has no update mode to be reset into and goes straight to the
            // query.
            if (mainImage != nullptr && known && ! isInUpdateMode (*device))
                return inPlace.load() ? querying : resettingToUpdateMode;
            return current;

        case resettingToUpdateMode:
            if (mainImage == nullptr || ! present || ! imageFits (*device))
                return failed;
            takeHandle();
            return sendReset (*device) ? waitingInUpdateMode : failed;

        case waitingInUpdateMode:
            if (mainImage != nullptr && known && isInUpdateMode (*device))
                return querying;
            return current;

        case querying:
        {
            if (mainImage == nullptr || ! present || ! imageFits (*device))
                return failed;
            takeHandle();
            if (command ('I', 0, replyWaitMs) != HidCommandResult::success)
                return failed;
            const auto query = WiredUpdateReply::readQuery (reply.data(), reply.size());
            if (! query)
                return failed;
            // Sizes the blocks of whichever image follows. After a second image the machine comes
            // through here again, so the main image uses the block length reported then.
            blockLength = query->blockLength;

            const bool secondFirst = needsSecondImage (*device);
            // A device whose update-mode firmware stays old after taking the second image cannot
            // take the main image; another round would never end.
            if (secondFirst && (secondImage == nullptr || secondImageSent))
                return failed;

            if (inPlace.load())
            {
                // The argument holds only the low 16 bits of the length: 70000 goes out as 70000 -
                // 65536 = 4464.
                const auto length = secondFirst ? secondImageLength : mainImageLength;
                if (! commandAccepted ('W', static_cast<std::uint16_t> (length & 0xFFFF)))
                    return failed;
            }
            return secondFirst ? updatingLoader : sendingMainImage;
        }

        case updatingLoader:
        {
            if (command ('U', 0, replyWaitMs) != HidCommandResult::success)
                return failed;
            const auto status = WiredUpdateReply::statusOf ('U', reply.data(), reply.size());
            // Once accepted, the worker only waits: onDeviceIdChanged moves the step on when the
            // device is announced again, or the watchdog ends the update.
            if (status == WiredUpdateReply::accepted)
                return waitingAfterLoaderCommand;
            // 'N': the device takes the second image at once, without leaving the bus.
            return status == WiredUpdateReply::notNeeded ? sendingSecondImage : failed;
        }

        case sendingSecondImage:
            if (! present)
                return failed;
            takeHandle();
            // Set before the transfer, so that even a partial one uses up the single round
            // allowed; querying fails if the device comes back still needing the second image.
            secondImageSent = true;
            if (secondImage != nullptr)
                transfer (*secondImage, secondImageLength, *device);
            return sendReset (*device) ? waitingAfterSecondImage : failed;

        case pausingAfterSecondImage:
            // Restarted ahead of the 2000 ms gap that useTimeSlice returns for this step, which
            // leaves about 18000 of the 20000 ms for finding the device in update mode.
            restartWatchdog();
            return waitingInUpdateMode;

        case sendingMainImage:
        {
            if (mainImage == nullptr || ! present || ! imageFits (*device))
                return failed;
            const bool sent = transfer (*mainImage, mainImageLength, *device);
            if (! sent)
                return failed;
            // An in-place device is sent no 'R' here; the next step just waits for it in normal
            // mode.
            if (inPlace.load())
                return waitingForReturn;
            return sendReset (*device) ? waitingForReturn : failed;
        }

        case waitingForReturn:
            // Let go at once, so the handle from before the restart is not held while the device
            // leaves and returns. Success then means that the remembered serial is seen in normal
            // mode; the version is not compared.
            handle.reset();
            if (mainImage != nullptr && known && ! isInUpdateMode (*device))
                return succeeded;
            return current;

        case failed:
        case succeeded:
            return current;

        default:   // idle, waiting for the firmware, waiting for the device after a command: a slot moves them
            return current;
    }
}

//==============================================================================
void DefaultFirmwareUpdater::takeHandle()
{
    // Released before the new one is acquired, so the two are not held together. The id may have
    // changed since the last call, because a device that was reset comes back under a new one.
    handle.reset();
    handle = HidDevices::acquire (registry, currentDeviceId.load());
}

HidCommandResult DefaultFirmwareUpdater::command (std::uint8_t letter, std::uint16_t argument, std::uint32_t waitMs)
{
    // The argument goes low byte first and the rest of the payload stays zero: 'W' with 0x1234 is
    // sent as 57 34 12 in hex, followed by six zero bytes.
    const std::array<std::uint8_t, commandPayloadSize> payload { letter, static_cast<std::uint8_t> (argument & 0xFF),
                                                                 static_cast<std::uint8_t> (argument >> 8) };
    return sendHidCommand (commandReportId, letter, payload.data(), static_cast<std::uint16_t> (payload.size()), reply.data(),
                           static_cast<std::uint8_t> (reply.size()), currentDeviceId.load(), registry, true, waitMs);
}

bool DefaultFirmwareUpdater::commandAccepted (std::uint8_t letter, std::uint16_t argument)
{
    // The reply buffer is looked at only after success, so bytes left from an earlier command are
    // not taken for an answer.
    return command (letter, argument, replyWaitMs) == HidCommandResult::success
           && WiredUpdateReply::isAccepted (letter, reply.data(), reply.size());
}

bool DefaultFirmwareUpdater::sendReset (const HidDeviceInfo& device)
{
    const int id = currentDeviceId.load();
    // Without this check the products that are not waited for would report a reset as sent
    // although the device is already gone.
    if (! registry.getDeviceInfo (id))
        return false;

    const std::array<std::uint8_t, commandPayloadSize> payload { 'R' };
    const auto reportId = resetReportIdFor (device);

    if (! resetWaitsForReply (device.productId))
    {
        // These reset at once: whether the write got through cannot be told, and counts as sent.
        sendHidCommand (reportId, 'R', payload.data(), static_cast<std::uint16_t> (payload.size()), reply.data(),
                        static_cast<std::uint8_t> (reply.size()), id, registry, false, 0);
        return true;
    }

    const auto result = sendHidCommand (reportId, 'R', payload.data(), static_cast<std::uint16_t> (payload.size()), reply.data(),
                                        static_cast<std::uint8_t> (reply.size()), id, registry, true, replyWaitMs);
    if (result == HidCommandResult::writeFailed)
        return false;
    // Silence is a device already on its way out.
    return result == HidCommandResult::noReply || WiredUpdateReply::isAccepted ('R', reply.data(), reply.size());
}

bool DefaultFirmwareUpdater::transfer (juce::InputStream& image, std::uint32_t length, const HidDeviceInfo& device)
{
    // A block length of 0 would divide by zero below, and a length of 0 would count as sent
    // without a byte written. The rewind is needed because the checks in selectFirmware may have
    // left the stream elsewhere.
    if (blockLength == 0 || length == 0 || ! image.setPosition (0))
        return false;

    // Rounded up so that a partial last block counts: 1000 bytes in blocks of 256 give 1255 / 256
    // = 4 blocks, the last with 232 bytes of image and 24 of padding.
    const std::uint32_t count = (length + blockLength - 1u) / blockLength;
    std::vector<std::uint8_t> block (blockLength, 0);
    const bool eraseFirst = ! inPlace.load();

    // The whole image goes out within one worker slice, so a pause set meanwhile takes effect only
    // after it, and the destructor waits for it.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t remaining = length - i * blockLength;
        const auto take = static_cast<int> (std::min<std::uint32_t> (remaining, blockLength));
        // The fill comes before the read, which then overwrites the front of the block; the other
        // way round would wipe the image's last bytes.
        if (remaining < blockLength)
            std::fill (block.begin(), block.end(), std::uint8_t { 0xFF });

        // A stream that ends before its announced length would send the previous block's bytes.
        if (image.read (block.data(), take) != take)
            return false;

        // The argument is the block's index, not an address, and each block is erased just before
        // it is written. An in-place device has announced its length with 'W' instead.
        if (eraseFirst && ! commandAccepted ('E', static_cast<std::uint16_t> (i & 0xFFFF)))
            return false;

        const auto result = sendHidCommand (blockReportId, 'P', block.data(), blockLength, reply.data(),
                                            static_cast<std::uint8_t> (reply.size()), currentDeviceId.load(), registry, true,
                                            blockReplyWaitMs);
        // Of 4 blocks only i = 3 can qualify. A failed write still ends the transfer there, and
        // the earlier blocks need their accepted reply.
        const bool lastUnanswered = device.productId == lastBlockUnansweredProductId && i + 1 == count
                                    && result != HidCommandResult::writeFailed;
        if (! lastUnanswered && ! (result == HidCommandResult::success && WiredUpdateReply::isAccepted ('P', reply.data(), reply.size())))
            return false;

        // Counts blocks of the image being sent, so 4 blocks give 0.25, 0.5, 0.75 and 1.0, and a
        // main image that follows a second image starts over.
        postProgress (static_cast<double> (i + 1) / static_cast<double> (count));
    }

    return true;
}

void DefaultFirmwareUpdater::finish (int finalStep)
{
    worker.removeTimeSliceClient (this);
    restartWatchdog();
    handle.reset();
    // Idle before the outcome is posted, so that a listener of finished can select and start the
    // next update.
    step = idle;

    postToMessageThread ([this, outcome = displayStateOf (finalStep)] {
        // The id, mode, progress and serial are put back first and finished comes last, so its
        // listeners find the updater already reset.
        if (deviceId.get() != -1)
            deviceId.set (-1);
        flashMode.set (FlashMode::Latest);
        progress.set (1.0);
        setSerial ({});
        finished (outcome);
    });
}

void DefaultFirmwareUpdater::postProgress (double value)
{
    postToMessageThread ([this, value] { progress.set (value); });
}

//==============================================================================
void DefaultFirmwareUpdater::dropImages()
{
    mainImage.reset();
    secondImage.reset();
    // The lengths go with their streams, so transfer cannot meet the length of an image that was
    // dropped.
    mainImageLength = 0;
    secondImageLength = 0;
}

bool DefaultFirmwareUpdater::imageFits (const HidDeviceInfo& device) const
{
    // The vendor must be equal, but the product is compared by the firmware it reads: in update
    // mode the same device shows another product id than the one its image was taken for.
    return device.vendorId == imageTag.vendorId && FirmwareDataOTA::readsSameFirmware (imageTag.productId, device.productId);
}

std::optional<HidDeviceInfo> DefaultFirmwareUpdater::currentDevice() const
{
    return registry.getDeviceInfo (currentDeviceId.load());
}

bool DefaultFirmwareUpdater::hasRememberedSerial (const HidDeviceInfo& device) const
{
    // The worker compares while the message thread may be replacing the string, and a juce::String
    // cannot be read and assigned at the same time.
    const std::lock_guard guard (serialLock);
    return device.serialNumber == serial;
}

void DefaultFirmwareUpdater::setSerial (const juce::String& serialNumber)
{
    const std::lock_guard guard (serialLock);
    serial = serialNumber;
}

void DefaultFirmwareUpdater::restartWatchdog()
{
    // Called from both threads; the atomic store is enough, since the worker needs nothing but the
    // latest start time.
    watchdogStart = clock.nowMs();
}
