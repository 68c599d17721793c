/*
 * Runs a backup as a state machine driven by time slices: start stores the target and the time and
 * restarts the job word, then each slice loads that word, works out the next state and commits it.
 * A commit is refused once another start has come in, so a slice of an old run cannot move the new
 * one. After Done or Failed, one more slice clears up and posts the result to the message thread,
 * where the client leaves the background thread.
 */
#include "Penrik2BackUp.h"

#include <app/settings/TextFormatting.h>
#include <devices/wireless/FindDriveByVolumeSerial.h>
#include <devices/wireless/WirelessTxDevice.h>
#include <hid/HidProductFamily.h>
#include <platform/volumes/LinuxVolumeSystem.h>

using Clock = platform::clock::Clock;

// ownVolumes must stay declared before volumes, and clock before lastActivity, because the second
// of each pair is initialised from the first.
Penrik2BackUp::Penrik2BackUp (HidDevices& registry, juce::TimeSliceThread& thread, platform::VolumeSystem* volumeSystem,
                              Clock* jobClock, WallClock wall)
    : hidDevices (registry),
      backgroundThread (thread),
      ownVolumes (volumeSystem == nullptr ? std::make_unique<platform::LinuxVolumeSystem>() : nullptr),
      volumes (volumeSystem != nullptr ? *volumeSystem : *ownVolumes),
      clock (Clock::orSystem (jobClock)),
      wallClock (wall ? std::move (wall) : WallClock ([] { return juce::Time::currentTimeMillis(); })),
      lastActivity (clock.nowMs())
{
    // Nothing follows the target here: the window that sets it reads it back.
    deviceIdConnection = deviceId.changed.connect ([] (int) {});
}

Penrik2BackUp::~Penrik2BackUp()
{
    // Cleared first, so that an ending already posted finds no object when it arrives.
    masterReference.clear();
    backgroundThread.removeTimeSliceClient (this);
    copy.reset();
}

juce::String Penrik2BackUp::folderNameFor (const juce::String& localDateTime)
{
    // A text of "10:20" gives "BackUp 10-20"; a slash left in would be read as a folder boundary.
    return "BackUp " + localDateTime.replaceCharacters ("/:", "--");
}

void Penrik2BackUp::start()
{
    transmitterId = deviceId.get();
    // Target and time are stored before the restart: a client still registered may take its next
    // step at once, and an old time could fail the new run on the spot.
    lastActivity = clock.nowMs();
    job.restart (static_cast<int> (State::WaitingForTransmitter));
    started();
    backgroundThread.addTimeSliceClient (this);
}

int Penrik2BackUp::useTimeSlice()
{
    auto seen = job.load();
    const auto state = static_cast<State> (seen.state);
    if (state == State::Idle)
        return stepIntervalMs;

    // A new run drops what the one before left: a copy still going is stopped and waited for.
    if (seen.run != stepRun)
    {
        stepRun = seen.run;
        copy.reset();
        driveRoot = {};
        destination = juce::File();
    }

    if (state == State::Done || state == State::Failed)
    {
        end (seen);
        return stepIntervalMs;
    }

    if (const auto next = step (state); next != state)
        job.commit (seen, static_cast<int> (next));
    return stepIntervalMs;
}

Penrik2BackUp::State Penrik2BackUp::step (State state)
{
    const auto sinceActivity = Clock::elapsedMs (lastActivity.load(), clock.nowMs());

    switch (state)
    {
        case State::WaitingForTransmitter:
        {
            if (sinceActivity >= transmitterWaitMs)
                return State::Failed;

            const auto info = hidDevices.getDeviceInfo (transmitterId.load());
            if (! info || ! isWirelessTxProductId (info->productId) || info->productId == nonRecordingTransmitter)
                return state;

            // Kept for FindingDrive, which recognises the drive by this number.
            serialNumber = info->serialNumber;
            return State::PreparingTransmitter;
        }

        case State::PreparingTransmitter:
        {
            {
                // Opening the transmitter and reading its settings once lets its drive appear; the
                // object is never activated, and releases the transmitter as it goes.
                WirelessTxDevice transmitter (hidDevices);
                transmitter.targetDeviceId.set (transmitterId.load());
            }
            // Set after the settings were read, so a slow read takes nothing off the 3000 ms of
            // settling.
            lastActivity = clock.nowMs();
            return State::WaitingForDrive;
        }

        case State::WaitingForDrive:
            if (sinceActivity < driveSettleMs)
                return state;
            // Restarted so that the search gets its full 5000 ms; otherwise only about 2000 ms
            // would be left.
            lastActivity = clock.nowMs();
            return State::FindingDrive;

        case State::FindingDrive:
            if (sinceActivity >= driveWaitMs)
                return State::Failed;
            return findDriveAndMakeFolder();

        case State::Copying:
            if (copy == nullptr)
            {
                // The first slice in this state makes the copy; later ones only ask whether it has
                // ended.
                copy = std::make_unique<DriveTreeCopy> (juce::File (driveRoot), destination, copyObserver);
                copy->start();
                return state;
            }
            if (! copy->hasEnded())
                return state;
            return copy->succeeded() ? State::Done : State::Failed;

        case State::Idle:
        case State::Done:
        case State::Failed:
        default:
            return state;
    }
}

Penrik2BackUp::State Penrik2BackUp::findDriveAndMakeFolder()
{
    // Finding no drive yet is not a failure: the state stays FindingDrive and the search repeats
    // until the limit in step.
    driveRoot = findDriveByVolumeSerial (volumes, serialNumber);
    if (driveRoot.isEmpty() || ! juce::File::isAbsolutePath (driveRoot))
        return State::FindingDrive;

    const auto name = folderNameFor (formatLocalDateTime (wallClock(), true));
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (! desktop.createDirectory())
        return State::Failed;

    // A name already taken gets a number in brackets, such as "(2)", so an earlier backup's folder
    // is not written into.
    destination = desktop.getNonexistentChildFile (name, {}, true);
    return destination.createDirectory() ? State::Copying : State::Failed;
}

void Penrik2BackUp::end (JobWord::Seen seen)
{
    const auto outcome = static_cast<State> (seen.state);
    // Released before Idle is committed, because slices that see Idle return without touching
    // them.
    copy.reset();
    driveRoot = {};
    destination = juce::File();

    if (! job.commit (seen, static_cast<int> (State::Idle)))
        return;   // started again in the meantime: the new run goes on

    juce::MessageManager::callAsync ([weak = self, run = seen.run, outcome]
    {
        auto* backup = weak.get();
        if (backup == nullptr)
            return;

        // Unless a new backup began before this arrived, the backup leaves the thread.
        const auto now = backup->job.load();
        if (now.run == run && now.state == static_cast<int> (State::Idle))
        {
            backup->backgroundThread.removeTimeSliceClient (backup);
            backup->transmitterId = -1;
            backup->deviceId.set (-1);
        }
        // Emitted last, so that a slot which calls start registers the client anew, and the
        // removal above cannot undo it.
        backup->finished (outcome);
    });
}
