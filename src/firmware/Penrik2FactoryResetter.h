#pragma once

#include "JobWord.h"

#include <hid/HidDevices.h>
#include <platform/clock/Clock.h>
#include <sigslot/signal.hpp>
#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** Returns a wireless transmitter or receiver to its factory state by sending it its model's fixed list
    of commands, one per 500 ms step, each awaiting its acknowledgement, and for most models a final
    restart. The firmware window runs it after an update of a device whose firmware was too old to
    keep its settings. The whole reset, the wait for the device included, has 16 s from start; the
    first command that fails ends it, and so does that limit for a device that left or has no list.

    A time-slice client of the engine's background thread, registered only while a reset runs (its
    longest step is one reply wait of 2 s). Threads: start, deviceId, progress and the signals belong
    to the message thread; useTimeSlice runs on the background thread. The job word, the target, the
    device kind, the extra-wait flag and the last-activity time are atomics; the claim and the count
    of commands done belong to the background thread. progress and the ending reach the message
    thread by posted tasks that hold a weak reference to the resetter. */
class Penrik2FactoryResetter : public juce::TimeSliceClient
{
public:
    enum class State : std::int32_t
    {
        Idle = 0,
        WaitingForDevice = 1,
        SendingCommands = 2,
        Failed = 3,
        Done = 4
    };

    /** One command of a list. */
    struct Command
    {
        std::uint8_t reportId = 9;
        std::uint8_t length = 0;                    // payload bytes written; also the awaited reply's length
        std::array<std::uint8_t, 37> payload {};    // past what the list gives, zeros
        bool replyAwaited = true;                   // byte 0 repeated and 'A' in byte 1
        bool restarts = false;                      // the device restarts: marked removed once written
    };

    static constexpr int stepIntervalMs = 500;
    static constexpr int extraWaitMs = 2000;
    static constexpr std::uint32_t timeLimitMs = 16000;
    static constexpr std::uint32_t replyWaitMs = 2000;

    /** The registry and the thread outlive the resetter; clock null: the system's. */
    Penrik2FactoryResetter (HidDevices& registry, juce::TimeSliceThread& thread, platform::clock::Clock* clock = nullptr);
    /** Leaves the thread (waiting for a running step), then releases the device. */
    ~Penrik2FactoryResetter() override;

    /** Resets the device in deviceId (set first); a reset already running starts again. */
    void start();

    /** One step; the wait before the next. */
    int useTimeSlice() override;

    /** The commands sent to a device of this kind, in order; empty for a kind without a list. */
    const std::vector<Command>& commandsForKind (std::int32_t kind) const;

    State getState() const noexcept { return static_cast<State> (job.load().state); }

    LocalProperty<int> deviceId { -1 };           // the HID device to reset; -1 none
    LocalProperty<double> progress { 0.0 };       // fraction of the list done, 0..1
    sigslot::signal_st<State> started;            // by start, with WaitingForDevice
    sigslot::signal_st<State> finished;           // once per reset, Failed or Done

private:
    void onDeviceIdChanged (int newId);
    void sendNextCommand (JobWord::Seen& seen);
    void end (JobWord::Seen seen);

    HidDevices& hidDevices;
    juce::TimeSliceThread& backgroundThread;
    platform::clock::Clock& clock;

    JobWord job;
    std::atomic<int> target { -1 };              // deviceId as start took it
    std::atomic<std::int32_t> deviceKind { 0 };
    std::atomic<bool> extraWait { false };
    std::atomic<std::uint32_t> lastActivity;

    // Background thread only.
    HidDevices::DeviceHandle claim;
    int doneCount = 0;
    std::uint32_t stepRun = 0;

    std::array<std::vector<Command>, 12> lists;
    const std::vector<Command> noCommands;

    sigslot::scoped_connection deviceIdConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Penrik2FactoryResetter)
    const juce::WeakReference<Penrik2FactoryResetter> self { this };   // made here, copied by the steps' posts

    JUCE_DECLARE_NON_COPYABLE (Penrik2FactoryResetter)
};
