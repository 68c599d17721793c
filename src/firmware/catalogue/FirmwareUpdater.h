#pragma once

#include "FirmwareDataOTA.h"

#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <utility>

/** The one face of every firmware updater, for the device session, the firmware watcher and the
    firmware window: which device an update concerns, how far it is, which unit is being written, and
    how it ended. It owns no transport and no thread; the updater of each device family derives from
    it (and from juce::TimeSliceClient, stepping on the generic updater's "Firmware Updater" thread),
    and GenericFirmwareUpdater picks one of them for the connected product and forwards to it.

    Calling order: set flashMode, then deviceId (the updater looks the device up and asks the firmware
    source for its firmware while idle); after the source's downloadFinished or downloadNotNeeded call
    selectFirmware, which ends with firmwareReady whether or not firmware was found; then start. An
    update ends with exactly one finished, posted to the message thread, after deviceId has gone back
    to -1 and progress to 1. A start that cannot begin (no device, no firmware, firmware for another
    product) ends the same way, with Failed.

    Threads: every member is used on the message thread. A concrete updater's steps run on its worker
    and never touch these members there: they post each change with postToMessageThread. */
class FirmwareUpdater
{
public:
    enum class State : std::int32_t
    {
        Idle = 0,                 // no update running, or an internal state with no other report
        WaitingForFirmware = 1,   // the firmware source fetches the device's firmware
        Updating = 2,
        Installing = 3,           // the device installs the firmware by itself and restarts
        Failed = 4,               // also: no updater exists for the product
        Succeeded = 5
    };

    enum class FlashMode : std::int32_t
    {
        Latest = 0,    // the firmware source may fetch newer firmware for the device
        BuiltIn = 1    // nothing is fetched: the firmware built into the program
    };

    using StateSignal = sigslot::signal_base<sigslot::detail::null_mutex, State>;

    /** firmware may be null (no firmware source: nothing can be fetched). */
    explicit FirmwareUpdater (FirmwareDataOTA* firmware) : firmwareData (firmware) {}
    virtual ~FirmwareUpdater() = default;

    /** Begins the update of the device in deviceId; ends with one finished. */
    virtual void start() = 0;
    /** Decides what the device needs, loads its firmware (fetched when there is some, else built in)
        and emits firmwareReady, also when nothing could be loaded (start then fails). */
    virtual void selectFirmware (int deviceId) = 0;
    /** Writes every part of a multi-part device, also the parts that are current. */
    virtual void updateAllParts() = 0;

    LocalProperty<int> deviceId { -1 };                        // the device an update concerns; -1 for none
    LocalProperty<FlashMode> flashMode { FlashMode::Latest };
    LocalProperty<bool> paused { false };                      // while true no step runs, and no time limit counts
    StateSignal stateChanged;   // when the updater takes up a device: WaitingForFirmware, or its state when nothing is fetched
    StateSignal finished;       // once when an update has ended, with its outcome
    StateSignal stateNotice;    // intermediate state reports
    LocalProperty<double> progress { 0.0 };                    // 0 to 1; -1: busy without a measurable fraction
    LocalProperty<juce::String> message;                       // short label of the unit being written ("Device", "TX", "RX")
    sigslot::signal_base<sigslot::detail::null_mutex> firmwareReady;   // selectFirmware has ended
    FirmwareDataOTA* const firmwareData;                       // not owned; may be null

protected:
    /** Runs task on the message thread, unless this updater is gone by then. Any thread. */
    template <typename Task>
    void postToMessageThread (Task&& task) const
    {
        juce::MessageManager::callAsync ([target = self, t = std::forward<Task> (task)]() mutable {
            if (target.get() != nullptr)
                t();
        });
    }

    /** Follows the firmware source's downloads, when there is a source: started runs on its
        downloadStarted, notNeeded on its downloadNotNeeded, until stopFollowingDownloads. Message thread. */
    template <typename Started, typename NotNeeded>
    void followDownloads (Started&& started, NotNeeded&& notNeeded)
    {
        if (firmwareData == nullptr)
            return;
        downloadStartedConnection = firmwareData->downloadStarted.connect (std::forward<Started> (started));
        downloadNotNeededConnection = firmwareData->downloadNotNeeded.connect (std::forward<NotNeeded> (notNeeded));
    }

    /** Stops following the source's downloads; a model updater calls it first in its destructor. */
    void stopFollowingDownloads()
    {
        downloadNotNeededConnection.disconnect();
        downloadStartedConnection.disconnect();
    }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareUpdater)

    sigslot::scoped_connection downloadStartedConnection, downloadNotNeededConnection;

    // Made on the constructing (message) thread, so that copies taken on a worker never create the
    // shared reference there.
    juce::WeakReference<FirmwareUpdater> self { this };

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdater)
};
