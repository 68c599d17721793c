/*
 * Walks one USB unit through a firmware update as a step machine: start queues it on the worker
 * thread, and each slice that is not paused reads the atomic step, runs it and lets it store the
 * next. The steps reach the device through the link, which calls back for progress, the step clock
 * and the model's hooks. Models with a RAM loader go on to the main and then the radio image; the
 * others go straight to the radio image. The application image follows. failed and done both lead
 * to endPass, which starts a second pass or leaves the worker and posts the outcome.
 */
#include "WirelessFirmwareUpdater.h"

#include "ImageBlock.h"
#include "WirelessImageNames.h"

#include <firmware/catalogue/EmbeddedFirmware.h>
#include <firmware/catalogue/FirmwareFamily.h>

#include <algorithm>

namespace
{
constexpr std::uint16_t restartingProductId = 110;   // restarts after its handshake, and takes no '7'
constexpr std::uint16_t quietReceiverProductId = 112; // takes no '7'
} // namespace

//==============================================================================
WirelessFirmwareUpdater::WirelessFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                                  platform::clock::Clock* stepClock)
    : FirmwareUpdater (firmware),
      registry (hid),
      clock (platform::clock::Clock::orSystem (stepClock)),
      worker (thread),
      link (hid,
            [this] {
                WirelessUnitLink::Owner owner;
                owner.postProgress = [this] (double value) { postProgress (value); };
                owner.addProgress = [this] (double delta) { addProgress (delta); };
                owner.postMessage = [this] (const juce::String& text) { postToMessageThread ([this, text] { message.set (text); }); };
                owner.restartStepClock = [this] { restartStepClock(); };
                // The hooks are wrapped in lambdas, not evaluated here: while this base is being
                // constructed, a virtual call would not reach the model's override.
                owner.sendsSelectFirst = [this] { return sendsSelectFirst(); };
                owner.opensWithParameter = [this] { return opensWithParameter(); };
                owner.firmwareArchive = [this] { return firmwareArchive(); };
                owner.appImageTx = [this] { return appImageTx(); };
                owner.appImageRx = [this] { return appImageRx(); };
                return owner;
            }(),
            stepClock)
{
    restartStepClock();

    deviceId.changed.connect (&WirelessFirmwareUpdater::onDeviceIdChanged, this);
    paused.changed.connect (&WirelessFirmwareUpdater::onPausedChanged, this);
    followDownloads ([this] { onDownloadStarted(); }, [this] { stateChanged (mapWirelessState (step.load())); });

    // Called by hand so that a device id already set at construction also gets its serial recorded
    // and its firmware requested.
    onDeviceIdChanged (deviceId.get());
}

WirelessFirmwareUpdater::~WirelessFirmwareUpdater()
{
    stopFollowingDownloads();
    // Must come before the link and the serial are touched: once it returns, no step is running
    // that could still use them.
    leaveWorker();
    setSerial ({});
    link.dropHandle();
}

void WirelessFirmwareUpdater::leaveWorker()
{
    worker.removeTimeSliceClient (this);
}

//==============================================================================
juce::StringArray WirelessFirmwareUpdater::radioImageRx() { return wirelessImageNames ("base.radioRx"); }
juce::StringArray WirelessFirmwareUpdater::radioImageTx() { return wirelessImageNames ("base.radioTx"); }
juce::StringArray WirelessFirmwareUpdater::mainImageRx() { return wirelessImageNames ("base.mainRx"); }
juce::StringArray WirelessFirmwareUpdater::mainImageTx() { return wirelessImageNames ("base.mainTx"); }

FirmwareUpdater::State WirelessFirmwareUpdater::mapWirelessState (int s) noexcept
{
    switch (s)
    {
        case waitingForFirmware: return State::WaitingForFirmware;
        case findingUnit:
        case handshake:
        case sendingLoader:
        case waitingForLoader:
        case writingMain:
        case writingRadio:
        case uploadingApplication:
        case applying:
        case confirming: return State::Updating;
        case failed: return State::Failed;
        case done: return State::Succeeded;
        default: return State::Idle;
    }
}

int WirelessFirmwareUpdater::unitKindOf (std::uint16_t productId) noexcept
{
    switch (productId)
    {
        case 30: case 41: case 45: case 61: case 68: case 86: case 95: case 99: case 110:
            return WirelessUnitLink::transmitterUnit;
        case 31: case 42: case 46: case 70: case 88: case 97: case 112:
            return WirelessUnitLink::receiverUnit;
        default:
            return WirelessUnitLink::otherUnit;
    }
}

bool WirelessFirmwareUpdater::isRunning() const noexcept
{
    // One load serves both comparisons, so they judge the same step. failed and done still count
    // as running until endPass has stored idle, which keeps start and selectFirmware out while a
    // pass is being closed.
    const int s = step.load();
    return s != idle && s != waitingForFirmware;
}

//==============================================================================
void WirelessFirmwareUpdater::onDeviceIdChanged (int id)
{
    // Cleared before the lookup, so an absent device does not leave the previous unit's serial
    // behind for isSameDevicePresent to match.
    setSerial ({});
    const auto device = registry.getDeviceInfo (id);
    if (! device)
        return;

    if (step.load() == idle && firmwareData != nullptr)
        firmwareData->requestFirmware (device, flashMode.get() == FlashMode::BuiltIn);
    setSerial (device->serialNumber);
}

void WirelessFirmwareUpdater::onPausedChanged (bool value)
{
    // A pause does not count against a step's time limit.
    if (! value)
        restartStepClock();
    // Stored after the clock restart: on resuming, the worker cannot see the pause lifted while
    // the clock still holds the time from before it.
    pausedCopy = value;
}

void WirelessFirmwareUpdater::onDownloadStarted()
{
    // A running update is never thrown back by a download.
    auto expected = static_cast<int> (idle);
    // When the exchange fails, expected holds the step actually found. A further download while
    // already waiting therefore announces the state again, while during an update neither the step
    // nor the reported state changes.
    if (step.compare_exchange_strong (expected, waitingForFirmware) || expected == waitingForFirmware)
        stateChanged (State::WaitingForFirmware);
}

void WirelessFirmwareUpdater::selectFirmware (int id)
{
    if (isRunning())
        return;
    if (const auto device = registry.getDeviceInfo (id))
        link.setUnitKind (unitKindOf (device->productId));
}

std::unique_ptr<juce::ZipFile> WirelessFirmwareUpdater::openArchive (const std::optional<HidDeviceInfo>& device,
                                                                    std::unique_ptr<juce::InputStream> builtIn)
{
    // Only a stream fetched for this unit's product is ever taken (flashMode and the source's
    // built-in choice are not consulted: a fetched archive is preferred).
    std::unique_ptr<juce::InputStream> stream;
    if (device && firmwareData != nullptr && firmwareData->isOnline())
        stream = firmwareData->takePreparedStream (*device);
    if (stream == nullptr)
        stream = std::move (builtIn);

    // Nothing is ever read from an archive that fails its family's checks.
    if (stream == nullptr || ! checkZipFirmwareArchive (*stream) || ! stream->setPosition (0))
        return nullptr;
    // The ZIP owns the stream from here on (true), hence the release. The rewind above undoes the
    // reading done by the check.
    return std::make_unique<juce::ZipFile> (stream.release(), true);
}

void WirelessFirmwareUpdater::start()
{
    // One update at a time: a start while one runs changes nothing.
    if (isRunning())
        return;

    link.setTargetId (deviceId.get());
    rebootPending = true;
    const bool ok = acceptsDevice (deviceId.get());
    restartStepClock();
    if (progress.get() != 0.0)
        progress.set (0.0);
    retries = 0;
    // A refused device starts at failed instead of returning early, so its outcome is posted by
    // endPass like that of other failures.
    step = ok ? findingUnit : failed;
    // Comes last: the worker may run the first slice at once, and it needs the target id, the
    // retry count, the clock and the step in place.
    worker.addTimeSliceClient (this);
}

//==============================================================================
int WirelessFirmwareUpdater::useTimeSlice()
{
    // A pause takes effect between steps; one already running goes on to its end.
    if (pausedCopy.load())
        return stepWaitMs;

    int current = step.load();
    // The limit is tested before the step runs, so an expired step gets no further try: at 16499
    // ms it still runs, at 16500 ms it fails.
    if ((current == findingUnit || current == waitingForLoader || current == applying || current == confirming)
        && platform::clock::Clock::elapsedMs (stepStart.load(), clock.nowMs()) >= stepLimitMs)
    {
        step = failed;
        // The local copy changes too, so endPass runs in this same slice.
        current = failed;
    }

    return runStep (current);
}

int WirelessFirmwareUpdater::runStep (int current)
{
    // What a step returns is the wait in milliseconds before the next slice. JUCE drops a client
    // that returns a negative number, so the -1 of retryFromStart must stay inside its callers.
    switch (current)
    {
        case findingUnit: return findUnit();
        case handshake: return shakeHands();
        case waitingForRestart: return waitForRestart();
        case sendingLoader: return sendLoader();
        case waitingForLoader: return waitForLoader();
        case writingMain: return writeThroughLoader (false);
        case writingRadio: return writeThroughLoader (true);
        case uploadingApplication: return uploadApplication();
        case applying: return apply();
        case confirming: return confirm();
        case failed:
        case done: return endPass (current);
        default: return stepWaitMs;   // idle and waiting for firmware: a slot moves them
    }
}

int WirelessFirmwareUpdater::findUnit()
{
    if (! isSameDevicePresent())
        return stepWaitMs;

    // The step stays at findingUnit after this reboot. With rebootPending cleared, the next slice
    // that finds the unit goes on to the handshake instead of rebooting it again.
    if (rebootsFirst() && rebootPending)
    {
        link.takeHandle();
        link.rebootDevice();
        link.dropHandle();
        rebootPending = false;
        return restartWaitMs;
    }

    onDeviceReady();
    step = handshake;
    return stepWaitMs;
}

int WirelessFirmwareUpdater::retryFromStart()
{
    // Failures 1 to 5 reboot the unit and return a wait. The sixth returns -1 and leaves the step
    // alone, so the caller has to store failed itself.
    ++retries;
    if (retries > maxRetries)
        return -1;
    link.rebootDevice();
    link.dropHandle();
    rebootPending = true;
    step = findingUnit;
    return stepWaitMs;
}

int WirelessFirmwareUpdater::shakeHands()
{
    // Without an archive a retry would gain nothing, so this fails at once and uncounted, before
    // the unit is opened.
    if (firmwareArchive() == nullptr)
    {
        step = failed;
        return stepWaitMs;
    }

    link.takeHandle();
    const bool ok = link.openSession();
    // Past this point a false ok means the retries have run out, which is why the branches below
    // turn it into failed.
    if (! ok)
        if (const int wait = retryFromStart(); wait >= 0)
            return wait;

    if (usesRamLoader())
        step = ok ? sendingLoader : failed;
    else if (const auto unit = registry.getDeviceInfo (link.getTargetId()); unit && unit->productId == restartingProductId)
    {
        // The handle is given up before the restart; waitForRestart takes a new one once the unit
        // with the same serial is back.
        link.dropHandle();
        step = ok ? waitingForRestart : failed;
        return restartWaitMs;
    }
    else
        step = ok ? writingRadio : failed;

    postProgress (0.0);
    return stepWaitMs;
}

int WirelessFirmwareUpdater::waitForRestart()
{
    if (isSameDevicePresent())
    {
        link.takeHandle();
        step = writingRadio;
    }
    return stepWaitMs;
}

int WirelessFirmwareUpdater::sendLoader()
{
    // The order is fixed: the upload command, the start stub, then the loader itself. Each part is
    // sent only if the one before it succeeded, and a missing embedded image counts as a failed
    // transfer.
    bool ok = link.sendLoaderCommand (WirelessTransfer::loaderUpload, { 'S' });
    if (ok)
    {
        const auto stub = getEmbeddedReceiverStartStub();
        ok = stub != nullptr && link.sendRamImage (*stub);
    }
    if (ok)
    {
        postProgress (0.125);
        const auto loader = getEmbeddedReceiverRamLoader();
        ok = loader != nullptr && link.sendRamImage (*loader);
    }
    if (ok)
    {
        postProgress (0.25);
        // Restarted so that the time spent sending the two images is not taken from the limit of
        // waitingForLoader.
        restartStepClock();
        step = waitingForLoader;
        return stepWaitMs;
    }

    // The step is left as it is, so the next slice repeats the whole transfer from the upload
    // command, without a reboot or a new handshake.
    ++retries;
    if (retries > maxRetries)
        step = failed;
    return stepWaitMs;
}

int WirelessFirmwareUpdater::waitForLoader()
{
    // Any other answer, or none, simply polls again a second later; the time limit in useTimeSlice
    // ends the wait.
    if (link.sendLoaderCommand (WirelessTransfer::loaderRunning) && link.getLoaderReply()[2] == 1)
        step = writingMain;
    return stepWaitMs;
}

// Handles the main image (radio false) or the radio image (radio true) in one slice. All blocks
// are verified first; if they match, nothing is written. A single mismatch sends the whole list
// through the write loop, not just the block that differed.
int WirelessFirmwareUpdater::writeThroughLoader (bool radio)
{
    const int kind = link.getUnitKind();
    onImagesChosen (kind);
    const bool transmitter = kind == WirelessUnitLink::transmitterUnit;
    const auto names = radio ? (transmitter ? radioImageTx() : radioImageRx()) : (transmitter ? mainImageTx() : mainImageRx());

    // No entry: nothing to write, the region counts as current. An entry that cannot be decoded
    // cleanly is never written, and a retry cannot mend it: the update fails.
    std::vector<ImageBlock> blocks;
    if (const auto entry = link.findArchiveEntry (names))
    {
        auto built = buildImageBlocks (*entry);
        if (! built)
        {
            step = failed;
            return stepWaitMs;
        }
        blocks = std::move (*built);
    }

    if (radio && preparesRadio())
        link.sendCommand ('h', prepareRadioWaitMs);

    // Both start true, so an empty block list passes as matching and the machine moves on.
    bool commandOk = true, allMatch = true;
    for (const auto& block : blocks)
    {
        const auto check = link.verifyRegion (block, radio);
        commandOk = check.commandOk;
        allMatch = check.match;
        if (! commandOk || ! allMatch)
            break;
    }

    const double after = radio ? 0.75 : 0.5;
    bool lastMatch = false;
    if (! commandOk)
        ++retries;
    else if (allMatch)
    {
        postProgress (after);
        lastMatch = true;
    }
    else
    {
        postProgress (-1.0);
        bool written = true;
        // The radio chip needs this command acknowledged before its first block. If either part
        // fails, that is one counted failure, and written keeps the loop below from starting.
        if (radio
            && ! (link.sendLoaderCommand (WirelessTransfer::programRadio, WirelessTransfer::regionParameters (0, 0, { 0, 1, 0 }))
                  && link.awaitLoaderAck (WirelessTransfer::programRadio, 0)))
        {
            ++retries;
            written = commandOk = false;
        }

        for (std::size_t i = 0; written && i < blocks.size(); ++i)
        {
            auto& block = blocks[i];
            if (! link.writeRegion (block, radio))
            {
                ++retries;
                written = commandOk = false;
                break;
            }
            // Each block is checked right after it is written, so a bad one stops the loop before
            // more are sent.
            const auto check = link.verifyRegion (block, radio);
            if (! check.commandOk)
            {
                ++retries;
                written = commandOk = false;
                break;
            }
            // Here the command worked but the contents differ. commandOk stays true; it is
            // lastMatch, still false, that makes the attempt a failure.
            if (! check.match)
            {
                ++retries;
                written = false;
                break;
            }
            // With four blocks each adds 0.0625, climbing from 0 after the busy value to 0.25; the
            // post after the loop then sets 0.5 or 0.75.
            addProgress (0.25 / static_cast<double> (blocks.size()));
        }

        if (written)
        {
            postProgress (after);
            lastMatch = true;
        }
    }

    restartStepClock();
    clock.sleepMs (stepWaitMs);
    const bool success = commandOk && lastMatch;
    // retries already includes this failure, so 1 to 5 try again and 6 ends in failed. A main
    // image is retried in place, with no new handshake or loader transfer.
    if (! success && retries <= maxRetries)
        step = radio ? handshake : writingMain;   // a failed radio write starts again from the handshake
    else
        step = success ? (radio ? uploadingApplication : writingRadio) : failed;
    return stepWaitMs;
}

int WirelessFirmwareUpdater::uploadApplication()
{
    bool ok = link.uploadApplicationImage();
    if (ok)
    {
        // The serial goes along because the device id may change in the switch.
        const auto outcome = link.switchToUpdatedFirmware (currentSerial());
        ok = outcome.ok;
        // The unit comes back under another id: the updater follows it, without announcing a new device.
        if (outcome.newDeviceId)
            postToMessageThread ([this, id = *outcome.newDeviceId] { deviceId.value = id; });
    }
    if (ok)
    {
        step = applying;
        return stepWaitMs;
    }

    // A failed upload and a failed switch are treated alike: the pass starts over from finding the
    // unit, and images already written are verified again and skipped if they match.
    if (const int wait = retryFromStart(); wait >= 0)
        return wait;
    step = failed;
    return stepWaitMs;
}

int WirelessFirmwareUpdater::apply()
{
    // After the switch the unit may be away for a while; this polls until it is back with the same
    // serial or the time limit strikes.
    if (! isSameDevicePresent())
        return stepWaitMs;

    if (waitsBeforeApply())
    {
        postProgress (-1.0);
        clock.sleepMs (busyApplyWaitMs);
    }

    // Opens the unit anew, so that the commands below do not depend on the handle the earlier
    // steps left.
    link.dropHandle();
    link.takeHandle();
    bool ok = true;
    // ok stays true when '7' is not sent, so products 110 and 112, and a unit whose details cannot
    // be read, go straight to 'Y'.
    if (const auto unit = registry.getDeviceInfo (link.getTargetId());
        unit && unit->productId != restartingProductId && unit->productId != quietReceiverProductId)
        ok = link.sendCommand ('7', applyReplyWaitMs);

    if (ok)
    {
        ok = link.sendCommand ('Y', 0);
        if (ok)
        {
            link.dropHandle();
            clock.sleepMs (stepWaitMs);
            // Restarted after the sleep, so confirming gets its full limit.
            restartStepClock();
        }
    }
    step = ok ? confirming : failed;
    return stepWaitMs;
}

int WirelessFirmwareUpdater::confirm()
{
    // Success means that the unit is present again with its serial.
    if (isSameDevicePresent())
        step = done;
    return stepWaitMs;
}

int WirelessFirmwareUpdater::endPass (int endingStep)
{
    link.rebootDevice();
    link.dropHandle();
    restartStepClock();
    clock.sleepMs (endOfPassWaitMs);

    if (needsSecondPass())
    {
        // The step never passes through idle here: the archives stay the worker's.
        link.takeHandle();
        // The second pass starts like a first one: handle taken again after the drop above, link
        // reset, reboot due and a fresh allowance of five failures.
        link.restartPass();
        rebootPending = true;
        step = findingUnit;
        retries = 0;
        onPassEnded (true);
        return stepWaitMs;
    }

    // Called before idle is stored: from then on isRunning is false and the message thread may
    // replace the archives, so the hook still runs while they belong to the worker.
    onPassEnded (false);
    step = idle;
    worker.removeTimeSliceClient (this);
    retries = 0;
    // The outcome is worked out now and captured by value, since the step is already idle and no
    // longer tells how the pass ended. finished is called last, when listeners find the device id
    // at -1, the progress full and the serial cleared.
    postToMessageThread ([this, outcome = mapWirelessState (endingStep)] {
        if (deviceId.get() != -1)
            deviceId.set (-1);
        progress.set (1.0);
        setSerial ({});
        finished (outcome);
    });
    return stepWaitMs;
}

//==============================================================================
bool WirelessFirmwareUpdater::isSameDevicePresent()
{
    const auto device = registry.getDeviceInfo (link.getTargetId());
    return device.has_value() && device->serialNumber == currentSerial();
}

juce::String WirelessFirmwareUpdater::currentSerial() const
{
    // The return value is copied while the lock is held, so callers compare their own string even
    // if the message thread replaces the serial meanwhile.
    const std::lock_guard guard (serialLock);
    return serialNumber;
}

void WirelessFirmwareUpdater::setSerial (const juce::String& serial)
{
    const std::lock_guard guard (serialLock);
    serialNumber = serial;
}

void WirelessFirmwareUpdater::restartStepClock()
{
    stepStart = clock.nowMs();
}

void WirelessFirmwareUpdater::postProgress (double value)
{
    postToMessageThread ([this, value] { progress.set (value); });
}

// The sum is formed when the post runs, not on the worker, so several posts in a row each build on
// the one before.
void WirelessFirmwareUpdater::addProgress (double delta)
{
    // Added to the progress the user sees, from 0 while it shows busy.
    postToMessageThread ([this, delta] { progress.set (std::min (1.0, std::max (0.0, progress.get()) + delta)); });
}
