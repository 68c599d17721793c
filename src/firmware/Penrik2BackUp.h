#pragma once

#include "DriveTreeCopy.h"
#include "JobWord.h"

#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>
#include <platform/volumes/VolumeSystem.h>
#include <sigslot/signal.hpp>
#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/** Copies everything a recording wireless transmitter stores (its recordings) into a new folder on the
    user's desktop, before an update erases it. Such a transmitter on USB also shows up as a drive
    whose volume serial number is the serial number it reports over HID; the backup waits for the
    transmitter, reads its settings once (which lets its drive appear), finds the drive and copies its
    whole tree into "BackUp <local date and time>" on the desktop. It fails when the transmitter is
    not there within 2 s, the drive within 3 + 5 s, or the folder or a file cannot be made.

    A time-slice client of the engine's background thread, registered only while a backup runs; the
    copy itself runs on a thread of its own (DriveTreeCopy), which the steps only look at, so that a
    copy of minutes holds up none of the thread's other clients (the recorder's writers among them).
    Threads: start, deviceId and the signals belong to the message thread; useTimeSlice runs on the
    background thread, which alone touches the serial number, the drive root, the destination and the
    copy. The job word, the transmitter id and the last-activity time are atomics. The ending reaches
    the message thread by a posted task that holds a weak reference to the backup. */
class Penrik2BackUp : public juce::TimeSliceClient
{
public:
    enum class State : std::int32_t
    {
        Idle = 0,
        WaitingForTransmitter = 1,
        PreparingTransmitter = 2,
        WaitingForDrive = 3,
        FindingDrive = 4,
        Copying = 5,
        Done = 6,
        Failed = 7
    };

    /** Milliseconds since 1970 (UTC). */
    using WallClock = std::function<juce::int64()>;

    static constexpr int stepIntervalMs = 10;
    static constexpr std::uint32_t transmitterWaitMs = 2000;
    static constexpr std::uint32_t driveSettleMs = 3000;
    static constexpr std::uint32_t driveWaitMs = 5000;
    /** The transmitter that records nothing, so has nothing to back up. */
    static constexpr std::uint16_t nonRecordingTransmitter = 68;

    /** The registry and the thread outlive the backup. volumes null: the machine's mounted volumes;
        clock null: the system's; wallClock null: the system's time, for the folder's name. */
    Penrik2BackUp (HidDevices& registry, juce::TimeSliceThread& thread, platform::VolumeSystem* volumes = nullptr,
                   platform::clock::Clock* clock = nullptr, WallClock wallClock = {});
    /** Leaves the thread (waiting for a running step), then stops a running copy and waits for it. */
    ~Penrik2BackUp() override;

    /** Backs up the transmitter in deviceId (set first); a backup already running starts again. */
    void start();

    /** One step; the wait before the next. */
    int useTimeSlice() override;

    State getState() const noexcept { return static_cast<State> (job.load().state); }

    /** Called on the copy's thread before each file, for tests that hold a copy at a known point. Set
        before start. */
    void setCopyObserver (DriveTreeCopy::FileObserver observer) { copyObserver = std::move (observer); }

    /** The backup folder's name for a local date and time text: "BackUp " and the text with every
        "/" and ":" made "-". */
    static juce::String folderNameFor (const juce::String& localDateTime);

    LocalProperty<int> deviceId { -1 };     // the transmitter's HID device id; -1 none
    sigslot::signal_st<> started;           // by start
    sigslot::signal_st<State> finished;     // once per backup, Done or Failed

private:
    /** The next state of a step in state; the drive root and the destination on the way. */
    State step (State state);
    State findDriveAndMakeFolder();
    void end (JobWord::Seen seen);

    HidDevices& hidDevices;
    juce::TimeSliceThread& backgroundThread;
    std::unique_ptr<platform::VolumeSystem> ownVolumes;
    platform::VolumeSystem& volumes;
    platform::clock::Clock& clock;
    const WallClock wallClock;
    DriveTreeCopy::FileObserver copyObserver;

    JobWord job;
    std::atomic<int> transmitterId { -1 };       // deviceId as start took it; -1 again once a backup ended
    std::atomic<std::uint32_t> lastActivity;

    // Background thread only.
    juce::String serialNumber, driveRoot;
    juce::File destination;
    std::unique_ptr<DriveTreeCopy> copy;
    std::uint32_t stepRun = 0;

    sigslot::scoped_connection deviceIdConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Penrik2BackUp)
    const juce::WeakReference<Penrik2BackUp> self { this };   // made here, copied by the steps' posts

    JUCE_DECLARE_NON_COPYABLE (Penrik2BackUp)
};
