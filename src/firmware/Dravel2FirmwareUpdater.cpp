/*
 * Runs a console update as a step machine on a shared worker thread. selectFirmware loads the
 * firmware and calls firmwareReady; start then sets the first step and joins the worker, where
 * useTimeSlice runs one runStep per slice and stores the step it returns. The ends, failed and
 * succeeded, go through finish, which releases what the run held and puts the step back to idle.
 * The message-thread slots keep currentDeviceId and serial up to date meanwhile, so the worker can
 * follow the console when it returns to the bus under a new id.
 */
#include "Dravel2FirmwareUpdater.h"

#include <firmware/catalogue/EmbeddedFirmware.h>
#include <firmware/catalogue/FirmwareFamily.h>
#include <hid/HidReports.h>

#include <algorithm>
#include <vector>

namespace
{
// Both ends are inclusive: nine bytes, room for eight digits and one "-", as in "12AB-34CD".
constexpr std::size_t volumeIdFirst = 1, volumeIdLast = 9;         // the id's text in a 'V' reply
constexpr std::size_t validityFirst = 3, validityLast = 10;         // not all zero in a valid reply
constexpr int volumeIdDigits = 8;
} // namespace

//==============================================================================
Dravel2FirmwareUpdater::Dravel2FirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                                platform::VolumeSystem& volumeSystem, platform::clock::Clock* stepClock)
    : FirmwareUpdater (firmware),
      registry (hid),
      worker (thread),
      volumes (volumeSystem),
      clock (platform::clock::Clock::orSystem (stepClock))
{
    watchdogStart = clock.nowMs();

    deviceAddedConnection = registry.deviceAdded.connect (&Dravel2FirmwareUpdater::onDeviceAdded, this);
    deviceId.changed.connect (&Dravel2FirmwareUpdater::onDeviceIdChanged, this);
    paused.changed.connect (&Dravel2FirmwareUpdater::onPausedChanged, this);

    followDownloads ([this] { onDownloadStarted(); }, [this] { stateChanged (displayStateOf (step.load())); });

    // The slot hears only of later changes, so the id already held is taken in here.
    onDeviceIdChanged (deviceId.get());
}

Dravel2FirmwareUpdater::~Dravel2FirmwareUpdater()
{
    // The download callbacks and the slots use this object, so they are cut off before its members
    // are released.
    stopFollowingDownloads();
    deviceAddedConnection.disconnect();

    // Waits for a step that runs now: nothing below is touched by the worker afterwards.
    worker.removeTimeSliceClient (this);
    firmwareStream.reset();
    handle.reset();
}

//==============================================================================
FirmwareUpdater::State Dravel2FirmwareUpdater::displayStateOf (int s) noexcept
{
    if (s == waitingForFirmware)
        return State::WaitingForFirmware;
    // This is a range test on the enum's values: 2 to 7 read as Updating, so a step added between
    // checking and copying shows as Updating too.
    if (s >= checking && s <= copying)
        return State::Updating;
    if (s == installing || s == waitingForReturn)
        return State::Installing;
    if (s == failed)
        return State::Failed;
    if (s == succeeded)
        return State::Succeeded;
    return State::Idle;
}

bool Dravel2FirmwareUpdater::isValidVolumeReply (const std::uint8_t* r, std::size_t length) noexcept
{
    // Byte 10 is read below, so at least 11 bytes are needed; the null test has to come before
    // r[0].
    if (r == nullptr || length <= validityLast || r[0] != 'A')
        return false;
    return std::any_of (r + validityFirst, r + validityLast + 1, [] (std::uint8_t b) { return b != 0; });
}

juce::String Dravel2FirmwareUpdater::volumeIdOf (const std::uint8_t* r, std::size_t length)
{
    juce::String text;
    // "12AB-34CD" gives "12AB34CD". A zero byte or the end of a short reply ends the text early,
    // and volumeIdMatches then refuses the partial id.
    for (std::size_t i = volumeIdFirst; r != nullptr && i <= volumeIdLast && i < length && r[i] != 0; ++i)
        text += static_cast<char> (r[i]);
    return text.removeCharacters ("-");
}

bool Dravel2FirmwareUpdater::volumeIdMatches (const juce::String& id, std::uint32_t volumeSerial)
{
    // An empty or partial id would match other drives, which would then be written and ejected.
    if (id.length() != volumeIdDigits || ! id.containsOnly ("0123456789abcdefABCDEF"))
        return false;
    // The padding keeps leading zeros: serial 0x0012AB34 becomes "0012AB34", which has the eight
    // digits demanded above.
    return id.equalsIgnoreCase (juce::String::formatted ("%08X", volumeSerial));
}

//==============================================================================
void Dravel2FirmwareUpdater::onDeviceIdChanged (int id)
{
    // Cleared first, so that an id without a device does not leave the previous console's serial
    // and volume in place.
    setSerial ({});
    setVolumeRoot ({});
    currentDeviceId = id;

    const auto device = registry.getDeviceInfo (id);
    if (! device)
        return;

    // Firmware is requested only while idle: a console that changes its id in the middle of an
    // update starts no new request.
    if (step.load() == idle && firmwareData != nullptr)
        firmwareData->requestFirmware (device, false);

    setSerial (device->serialNumber);
}

// During an update the console can come back under another id. It is recognised by its serial, and
// setting deviceId leads through onDeviceIdChanged to currentDeviceId, which the worker's steps
// read afresh.
void Dravel2FirmwareUpdater::onDeviceAdded (int id)
{
    if (step.load() == idle || id == deviceId.get())
        return;
    if (const auto device = registry.getDeviceInfo (id); device && isTheConsole (device))
        deviceId.set (id);
}

void Dravel2FirmwareUpdater::onPausedChanged (bool isPaused)
{
    // The watchdog restarts before the worker is let go. The other way round, a slice could run in
    // between and count the pause: after seven minutes, 420000 ms against a limit of 360000, the
    // update would fail.
    if (! isPaused)
        restartWatchdog();
    pausedCopy = isPaused;
}

void Dravel2FirmwareUpdater::onDownloadStarted()
{
    // A running update is never thrown back by another device's download.
    auto expected = static_cast<int> (idle);
    // When the exchange fails, expected holds the step found, so the second test lets a repeated
    // download report the state again.
    if (step.compare_exchange_strong (expected, waitingForFirmware) || expected == waitingForFirmware)
        stateChanged (State::WaitingForFirmware);
}

void Dravel2FirmwareUpdater::selectFirmware (int id)
{
    // The firmware is the worker's while an update runs.
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;

    firmwareStream.reset();
    firmwareFolder = juce::File();

    if (const auto device = registry.getDeviceInfo (id))
    {
        // Without firmwareData the stream stays null, and start turns that into failed.
        if (flashMode.get() == FlashMode::Latest)
            firmwareStream = firmwareData != nullptr ? firmwareData->takeFirmwareStream (device) : nullptr;
        else
            firmwareStream = getEmbeddedFirmwareImage (device->productId, true);
        // Remembers which product the firmware was taken for; start compares it with the console
        // then selected, which may be another one.
        firmwareTag = { device->vendorId, device->productId };

        // The files copied are those of this firmware's own download: a stream that is no downloaded
        // file, or no console archive, is not used.
        const auto* file = dynamic_cast<juce::FileInputStream*> (firmwareStream.get());
        // The file test comes first because the cast gives null for an empty stream or one of
        // another type. The folder is set only when every test passes, so stream and folder are
        // either both there or both empty.
        if (file != nullptr && file->getFile().getFileName() == FirmwareDataOTA::archiveFileName
            && firmwareFamilyOf (device->vendorId, device->productId) == FirmwareFamily::consoleImage
            && checkConsoleFirmwareImage (*firmwareStream))
            firmwareFolder = file->getFile().getParentDirectory();
        else
            firmwareStream.reset();
    }

    // Always: start follows, and ends the update with Failed when nothing was loaded.
    firmwareReady();
}

void Dravel2FirmwareUpdater::start()
{
    if (const int s = step.load(); s != idle && s != waitingForFirmware)
        return;

    currentDeviceId = deviceId.get();
    const auto device = registry.getDeviceInfo (deviceId.get());

    // Firmware taken for another console never reaches this one.
    if (firmwareStream != nullptr && (! device || ! firmwareFits (*device)))
        firmwareStream.reset();

    restartWatchdog();
    progress.set (0.0);
    // The step and the watchdog are set before the worker gets this client, so the first slice
    // finds them ready. A failed start joins the worker as well: its first slice calls finish,
    // which reports the outcome as for any other run.
    step = device && firmwareStream != nullptr ? checking : failed;
    worker.addTimeSliceClient (this);
    stateChanged (displayStateOf (step.load()));
}

void Dravel2FirmwareUpdater::updateAllParts()
{
    // The switching step takes the flag and clears it, so one request gives one 'R'.
    resetFirst = true;
}

//==============================================================================
int Dravel2FirmwareUpdater::useTimeSlice()
{
    // The pause and the watchdog are looked at between steps; a step that has begun, such as the
    // whole copy, runs to its end.
    if (pausedCopy.load())
        return stepIntervalMs;

    const int onEntry = step.load();
    // The shorter limit counts from the accepted 'M', where switching restarts the watchdog: a
    // volume that has not appeared 30000 ms later ends the update.
    const auto limit = onEntry == waitingForVolume ? volumeWatchdogMs : watchdogMs;
    if (onEntry != idle && platform::clock::Clock::elapsedMs (watchdogStart.load(), clock.nowMs()) >= limit)
        step = failed;

    // Read again, because the watchdog may just have stored failed. runStep then returns failed
    // unchanged, and the test on next below still reaches finish.
    const int current = step.load();
    const int next = runStep (current);

    // The new step is stored only if the step is still the one that was run.
    auto expected = current;
    if (next != current && ! step.compare_exchange_strong (expected, next))
        return stepIntervalMs;

    if (next == failed || next == succeeded)
        finish (next);
    return stepIntervalMs;
}

// Does the work of one step and returns the step to go to, without storing it. Returning current
// means the same step runs again in the next slice, 500 ms later.
int Dravel2FirmwareUpdater::runStep (int current)
{
    switch (current)
    {
        case checking:
            takeHandle();
            // The reply waits of one check add up to at most 2000 + 4 x 250 = 3000 ms. With the
            // pause and a second check this slice can hold the worker for about 8 seconds.
            if (! checkVolume())
            {
                clock.sleepMs (secondCheckPauseMs);
                if (! checkVolume())
                    return failed;
            }
            // A console whose volume is already mounted needs no switch, so neither 'R' nor 'M' is
            // sent.
            return findVolume() ? waitingForVolume : waitingForNoVolume;

        case waitingForNoVolume:
            stage();
            // findVolume also finds nothing when the console is absent, so its presence is tested
            // separately: 'M' is sent only to a console that is there without its volume.
            return isTheConsole (registry.getDeviceInfo (currentDeviceId.load())) && ! findVolume() ? switching : current;

        case switching:
            stage();
            takeHandle();
            // The result of 'R' is not looked at; the answer to 'M' decides whether the update
            // goes on.
            if (resetFirst.exchange (false))
                command ('R');
            if (! commandAccepted ('M'))
                return failed;
            // Without this the time already spent, which may exceed 30000 ms, would count against
            // the volume's limit.
            restartWatchdog();
            postProgress (-1.0);
            return waitingForVolume;

        case waitingForVolume:
            stage();
            return findVolume() ? preparingCopy : current;

        case preparingCopy:
            stage();
            // The console may have a new id since the switch, so the handle is taken again for the
            // current one.
            takeHandle();
            return copying;

        case copying:
        {
            stage();
            // findVolume stored this root, and a change of the device id empties it; an empty root
            // ends the update before anything is copied.
            const auto root = getVolumeRoot();
            if (root == juce::File() || firmwareFolder == juce::File())
                return failed;
            // The digest goes first, and if it fails the archive is not copied.
            if (! copyFile (firmwareFolder.getChildFile (FirmwareDataOTA::digestFileName), root.getChildFile (FirmwareDataOTA::digestFileName))
                || ! copyFile (firmwareFolder.getChildFile (FirmwareDataOTA::archiveFileName),
                               root.getChildFile (FirmwareDataOTA::archiveFileName)))
                return failed;

            // 'U' is sent only after both files are written and the eject was tried. A failed
            // eject is logged and does not stop the update.
            clock.sleepMs (ejectPauseMs);
            if (! volumes.ejectVolume (root))
                juce::Logger::writeToLog ("Console update: the volume at " + root.getFullPathName() + " did not eject cleanly");
            if (! commandAccepted ('U'))
                return failed;
            postProgress (-1.0);
            // This is an offset from watchdogStart, not a clock time. With the watchdog started at
            // 10000 and 'U' accepted at 100000 it is 90000; at 175000 the step below gets 165000 -
            // 90000 = 75000 ms, and progress 0.5 + 0.5 x 75000 / 150000 = 0.75.
            installStart = platform::clock::Clock::elapsedMs (watchdogStart.load(), clock.nowMs());
            postProgress (0.5);
            return installing;
        }

        case installing:
        case waitingForReturn:
        {
            const auto sinceInstall = platform::clock::Clock::elapsedMs (watchdogStart.load(), clock.nowMs()) - installStart;
            postToMessageThread ([this, current, value = 0.5 + 0.5 * static_cast<double> (sinceInstall) / installDurationMs] {
                stateNotice (displayStateOf (current));
                progress.set (value);
            });
            const auto device = registry.getDeviceInfo (currentDeviceId.load());
            // The console has to be seen leaving first; otherwise one that has not left yet would
            // pass for one that has returned.
            if (current == installing)
                return device ? current : waitingForReturn;
            return isTheConsole (device) && ! findVolume() ? succeeded : current;
        }

        default:   // idle, waiting for the firmware (a slot moves them), and the two ends
            return current;
    }
}

void Dravel2FirmwareUpdater::takeHandle()
{
    // The old handle is released before the new one is acquired, so the two are not held at once.
    handle.reset();
    handle = HidDevices::acquire (registry, currentDeviceId.load());
}

Dravel2FirmwareUpdater::CommandResult Dravel2FirmwareUpdater::command (std::uint8_t letter)
{
    const int id = currentDeviceId.load();
    std::array<std::uint8_t, commandBytes> payload {};
    payload[0] = letter;

    // The lock covers the write and the read, so that another exchange under the same lock cannot
    // come between a command and its reply.
    const std::lock_guard exchange (registry.getExchangeLock());
    if (! registry.writeReport (id, commandReportId, payload.data(), static_cast<std::uint16_t> (payload.size())))
        return CommandResult::failed;
    // Cleared so that an 'A' left from an earlier exchange cannot be taken for this answer.
    reply.fill (0);
    if (! readAnyReport (reply.data(), static_cast<std::uint8_t> (reply.size()), id, registry, replyWaitMs))
        return CommandResult::silent;
    return reply[0] == 'A' ? CommandResult::accepted : CommandResult::refused;
}

bool Dravel2FirmwareUpdater::commandAccepted (std::uint8_t letter)
{
    const auto result = command (letter);
    return result == CommandResult::accepted || result == CommandResult::silent;
}

// Sends 'V' once and leaves the id in volumeId for findVolume. The retries only read on: the first
// report may be an unrelated one, with the reply behind it. If no report comes in the first wait,
// the check fails without retries.
bool Dravel2FirmwareUpdater::checkVolume()
{
    const int id = currentDeviceId.load();
    // Emptied first, so that a failed check leaves an id that matches no volume.
    volumeId = {};
    std::array<std::uint8_t, commandBytes> payload {};
    payload[0] = 'V';

    const std::lock_guard exchange (registry.getExchangeLock());
    if (! registry.writeReport (id, commandReportId, payload.data(), static_cast<std::uint16_t> (payload.size())))
        return false;
    reply.fill (0);
    if (! readAnyReport (reply.data(), static_cast<std::uint8_t> (reply.size()), id, registry, replyWaitMs))
        return false;

    bool valid = isValidVolumeReply (reply.data(), reply.size());
    for (int i = 0; i < volumeRetries && ! valid; ++i)
    {
        // A console that has left the bus will not answer, so the remaining waits are skipped.
        if (! registry.getDeviceInfo (id))
            break;
        reply.fill (0);
        valid = readAnyReport (reply.data(), static_cast<std::uint8_t> (reply.size()), id, registry, volumeRetryWaitMs)
                && isValidVolumeReply (reply.data(), reply.size());
    }

    if (valid)
        volumeId = volumeIdOf (reply.data(), reply.size());
    return valid;
}

// Looks for the volume named by volumeId and also stores its root, which the copying step reads
// later. The first match is taken; a search without a match clears the stored root.
std::optional<juce::File> Dravel2FirmwareUpdater::findVolume()
{
    if (! isTheConsole (registry.getDeviceInfo (currentDeviceId.load())))
        return std::nullopt;

    for (const auto& volume : volumes.listVolumes())
    {
        // A volume whose serial cannot be read is never the console's.
        if (volume.remote || volume.systemRoot)
            continue;
        if (const auto volumeSerial = volumes.volumeSerial (volume.root); volumeSerial && volumeIdMatches (volumeId, *volumeSerial))
        {
            setVolumeRoot (volume.root);
            return volume.root;
        }
    }

    setVolumeRoot ({});
    return std::nullopt;
}

bool Dravel2FirmwareUpdater::copyFile (const juce::File& source, const juce::File& destination)
{
    // juce::FileOutputStream opens an existing file at its end, so the new data would be appended
    // to an old copy.
    if (destination.existsAsFile() && ! destination.deleteFile())
        return false;

    juce::FileInputStream in (source);
    if (! in.openedOk())
        return false;
    bool written = true;
    {
        juce::FileOutputStream out (destination, copyBufferBytes);
        if (! out.openedOk())
            return false;

        postProgress (0.0);
        const auto length = in.getTotalLength();
        // Rounds up: 10000 bytes give (10000 + 4095) / 4096 = 3 chunks, and progress goes 1/3,
        // 2/3, 1. An empty source gives no chunks, and an empty file is written.
        const auto chunks = (length + copyChunkBytes - 1) / copyChunkBytes;
        std::vector<char> chunk (copyChunkBytes);
        for (std::int64_t done = 0; done < chunks && written; ++done)
        {
            const int n = in.read (chunk.data(), copyChunkBytes);
            // A read that yields nothing before the last chunk means the source is shorter than
            // its length said, and the copy fails.
            written = n > 0 && out.write (chunk.data(), static_cast<size_t> (n));
            postProgress (static_cast<double> (done + 1) / static_cast<double> (chunks));
        }
        // Data may still be in the stream's buffer, so a write error can show only after the
        // flush; the status is read after it.
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    return written;
}

void Dravel2FirmwareUpdater::stage()
{
    // The state is worked out here on the worker, so the message reports the step that posted it,
    // even if the step has moved on by then.
    postToMessageThread ([this, state = displayStateOf (step.load())] { stateNotice (state); });
}

void Dravel2FirmwareUpdater::postProgress (double value)
{
    postToMessageThread ([this, value] { progress.set (value); });
}

void Dravel2FirmwareUpdater::finish (int finalStep)
{
    // Leaves the worker before the step turns idle: from then on start may add this client again,
    // and a later removal would undo that.
    worker.removeTimeSliceClient (this);
    restartWatchdog();
    handle.reset();
    firmwareStream.reset();
    firmwareFolder = juce::File();
    volumeId = {};
    // Set after the releases above, because idle is what lets selectFirmware and start touch the
    // firmware again on the message thread.
    step = idle;

    // The outcome is passed by value, since step no longer holds it when the message runs.
    postToMessageThread ([this, outcome = displayStateOf (finalStep)] {
        if (deviceId.get() != -1)
            deviceId.set (-1);
        flashMode.set (FlashMode::Latest);
        progress.set (1.0);
        setSerial ({});
        setVolumeRoot ({});
        finished (outcome);
    });
}

//==============================================================================
bool Dravel2FirmwareUpdater::firmwareFits (const HidDeviceInfo& device) const
{
    // The product ids may differ, as long as both products read the same firmware.
    return device.vendorId == firmwareTag.vendorId && FirmwareDataOTA::readsSameFirmware (firmwareTag.productId, device.productId);
}

bool Dravel2FirmwareUpdater::isTheConsole (const std::optional<HidDeviceInfo>& device) const
{
    if (! device)
        return false;
    // The message thread can replace the string while the worker compares it, hence the lock.
    const std::lock_guard guard (stateLock);
    return device->serialNumber == serial;
}

void Dravel2FirmwareUpdater::setSerial (const juce::String& serialNumber)
{
    const std::lock_guard guard (stateLock);
    serial = serialNumber;
}

void Dravel2FirmwareUpdater::setVolumeRoot (const juce::File& root)
{
    const std::lock_guard guard (stateLock);
    volumeRoot = root;
}

juce::File Dravel2FirmwareUpdater::getVolumeRoot() const
{
    const std::lock_guard guard (stateLock);
    return volumeRoot;
}

void Dravel2FirmwareUpdater::restartWatchdog()
{
    watchdogStart = clock.nowMs();
}
