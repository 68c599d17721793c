#pragma once

#include "DeviceState.h"
#include "TransmitterChannelBinding.h"

#include <devices/BaseSessionInfo.h>
#include <devices/CommsInputDevice.h>
#include <firmware/catalogue/FirmwareUpdater.h>
#include <sync/Property_Base.h>
#include <sync/SyncMultiClient.h>

#include <juce_events/juce_events.h>

#include <hid/ConsoleVolumes.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class HidDevices;
class WirelessTxThruDevice;
class ZentriSeries;

namespace platform
{
class VolumeSystem;
}

/** The register of the maker's devices: 32 device state records, taken by arriving HID devices (and
    the transmitter channels of receivers), given back when they leave. An arriving device whose
    firmware must be updated first is reported and not used; one with newer firmware available is
    reported and used. The rest of the program finds a device's record by uid through the queries.
    The registry, the updater and the application's suspended flag outlive the session. Message
    thread only. */
class Session : public juce::MultiTimer
{
public:
    using UID = BaseSessionInfo::UID;
    using UIDSignal = sigslot::signal_base<sigslot::detail::null_mutex, UID>;

    static constexpr int numRecords = 32;
    static constexpr int driveWatchTimerId = 33;
    static constexpr int driveWatchIntervalMs = 500;
    static constexpr int massStoragePollMs = 500;
    static constexpr std::int64_t massStorageCommandDelayMs = 3000;  // from the request to the command
    static constexpr std::int64_t massStorageAbsenceMs = 5000;       // away this long after the command: gone
    static constexpr std::int64_t driveSearchDelayMs = 3000;         // from the start of the wait to the first search
    static constexpr std::int64_t massStorageTimeoutMs = 23000;      // no drive by then: the switch failed

    /** Milliseconds on a steady clock. */
    using SteadyClock = std::function<std::int64_t()>;

    /** endpoints makes the audio-endpoint access of the records' controllers (none when empty);
        volumes is where drives are looked for (the system's own when null); clock measures the
        mass-storage switch's intervals (the system's steady clock when empty). */
    Session (HidDevices& registry, FirmwareUpdater& firmwareUpdater, LocalProperty<bool>& applicationSuspended,
             const CommsInputDevice::ImplFactory& endpoints = {}, platform::VolumeSystem* volumes = nullptr,
             SteadyClock clock = {});
    ~Session() override;

    UIDSignal firmwareUpdateRequired;   // an arrival needs an update first; no record is taken
    UIDSignal firmwareUpdateAvailable;  // an arrival has older firmware than the newest known; it is used
    UIDSignal deviceListChanged;        // a record was activated, released or re-attached; a console drive came or went
    LocalProperty<std::vector<int>> excludedDeviceIds;   // devices the session must not use
    LocalProperty<bool> suspended { false };             // the session's copy of the suspended flag
    LocalProperty<std::vector<UID>> outOfSyncTransmitters;
    UIDSignal transmitterChannelAdded;  // a receiver reported a transmitter on a channel
    UIDSignal transmitterChannelRemoved;// a receiver reported a channel empty
    /** Set while a firmware update runs: arrivals wait until it turns false. */
    LocalProperty<bool> updateInProgress { false };
    /** Devices whose microphone objects get their post-update reset or factory settings when they
        are next built. */
    std::vector<int> resetPendingIds;

    //==============================================================================
    /** The record of uid; a shared default record when none matches. The empty uid finds the first
        free record. */
    DeviceState& getDeviceState (const UID& uid);
    WirelessState& getWirelessState (const UID& uid);
    BrozelConsoleState& getConsoleSettings (const UID& uid);
    BrozelSettingsState& getDeviceSettings (const UID& uid);
    /** The active record of uid, or null. Unlike the getters above it never answers with the shared
        default record, so what it gives may be written. */
    DeviceState* findActiveDeviceState (const UID& uid);
    /** The switch block of one product family's record; a shared block with every switch off (which
        no device reads) when no record matches. */
    SobrinSwitches& getStateForProduct28 (const UID& uid);
    NimselSwitches& getStateForProduct58 (const UID& uid);
    LornicPlusSwitches& getStateForProduct53 (const UID& uid);
    QuarnSwitches& getStateForProduct26 (const UID& uid);
    LornicMiniSwitches& getStateForKind29 (const UID& uid);

    /** The record's audio input is attached and held (both inputs of a two-input device; a console
        also needs its link ready). False without a record. */
    bool isInputReady (const UID& uid) const;
    /** Whether the present device deviceId must take a firmware update: the check made at its
        arrival, kept until it leaves or an update finishes (asked once when not yet known). */
    bool isUpdateRequired (int deviceId) { return updateRequired (deviceId); }
    /** For a transmitter channel: whether its connected transmitter's firmware is older than the
        catalogue entry of transmitterCatalogueProductId; false for other kinds and without one. */
    bool isTransmitterFirmwareOutdated (const UID& uid) const;
    /** For a transmitter channel: whether its transmitter is reachable. */
    bool isTransmitterConnected (const UID& uid) const;
    /** The uids of the active records, in uid order (kind, then device id). */
    std::vector<UID> getActiveDeviceUids() const;
    /** The synchronised tree of the console link. */
    SyncMultiClient& getConsoleTree() noexcept { return *syncClient; }

    /** The transmitter object of channel 0 (or 1 when second) of the receiver whose record holds
        receiverDeviceId; null when there is none. */
    WirelessTxThruDevice* findWirelessTransmitter (std::int32_t receiverDeviceId, bool second) const;

    /** The catalogue product a transmitter channel's firmware is compared with, by the product id
        its transmitter reports. */
    static std::uint16_t transmitterCatalogueProductId (std::uint16_t transmitterProductId) noexcept;

    //==============================================================================
    /** Takes the first free record for uid and builds it; a transmitter channel with outdated
        firmware is reported instead. Without a free record nothing happens. */
    void activateRecord (const UID& uid);
    /** Gives the record of uid back. */
    void releaseRecord (const UID& uid);
    /** A receiver's transmitter on channel 0 or 1 came or went. */
    void onTransmitterConnectedChanged (bool connected, std::int32_t receiverDeviceId, int channel);

    void timerCallback (int timerId) override;

    //==============================================================================
    // Absences: firmware updates, mass storage, suspension; and the console drives.

    /** Points the record's device object and endpoints away from the device (-1); the record keeps
        its values. Transmitter-channel records are never the device's own. */
    void detachDevice (int deviceId);
    /** Ends an absence: releases the record when the device has gone, rebuilds it when the device
        needs an update, takes a record when it has none, and otherwise points the record back at the
        device with its new firmware version. */
    void reattachDevice (int deviceId);
    /** Whether the device awaits its post-update reset. */
    bool isResetPending (int deviceId) const;
    /** The record's wireless.massStorageState changed: starts, cancels or ends its switch. */
    void onMassStorageStateChanged (int recordIndex);
    /** The text a volume serial number is looked up by: lower-case hexadecimal without leading zeros. */
    static juce::String volumeSerialText (std::uint32_t serial);
    /** The drive lists of the last full drive-watch pass. */
    std::vector<juce::String> consoleDrives, padDrives;

private:
    void onExcludedDeviceIdsChanged (std::vector<int> ids);
    void onUpdaterStateChanged (FirmwareUpdater::State state);
    void releaseRecordsHolding (int deviceId);
    DeviceState* findDeviceRecord (int deviceId);
    void checkMassStorageSwitch (int timerId);
    void endMassStorageSwitch (int recordIndex);
    void watchDrives();

    void enumerateDevices();
    void onDeviceAdded (int deviceId);
    void onDeviceRemoved (int deviceId);
    void onUpdaterFinished (FirmwareUpdater::State state);
    void onApplicationSuspendedChanged (bool isSuspended);
    void onSuspendedChanged (bool isSuspended);
    void onUpdateInProgressChanged (bool inProgress);
    void applySuspended (bool isSuspended);
    void addDevicesWithoutRecord();
    bool updateRequired (int deviceId);
    bool createDeviceObject (DeviceState& record);
    void releaseDeviceObject (DeviceState& record);
    /** The object of the record's kind, unattached; null for kinds without one. */
    std::unique_ptr<CommsTargeteable> makeDeviceObject (const DeviceState& record) const;
    /** Undoes the record's bindings (the release's first step). */
    void unbindDeviceObject (DeviceState& record);
    void refreshOutOfSyncList();
    template <auto member>
    auto& recordMemberOrDefault (const UID& uid);
    DeviceState* findRecord (const UID& uid);
    const DeviceState* findRecord (const UID& uid) const;
    DeviceState* findRecordHolding (int deviceId);

    HidDevices& hid;
    std::vector<int> detachedDeviceIds;   // expected back after an update or a switch to mass storage
    bool suppressDeviceListChanged = false;
    FirmwareUpdater& updater;
    LocalProperty<bool>& devicesSuspended;
    std::unique_ptr<SyncMultiClient> syncClient;
    const TransmitterChannelBinding channelBinding { outOfSyncTransmitters };
    std::vector<DeviceState> records;     // never resized after construction: records do not move
    int updatingDeviceId = -1;            // the device of the update in progress
    std::vector<std::int64_t> timerStarts;       // per record: when its switch's current wait began
    std::vector<std::int64_t> storageWaitStart;  // per record: when the wait for its drive began; 0 none
    std::unique_ptr<platform::VolumeSystem> ownVolumes;
    platform::VolumeSystem& volumes;
    ConsoleVolumes consoleVolumes;
    SteadyClock steadyNow;
    /** The update check's answer per device id, until the device leaves or an update finishes. */
    std::map<int, bool> updateRequiredCache;
    /** Lowered by the destructor, so that a task posted before it runs nothing. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (Session)
};
