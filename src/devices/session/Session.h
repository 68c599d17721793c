#pragma once

#include "DeviceState.h"

#include <devices/BaseSessionInfo.h>
#include <devices/CommsInputDevice.h>
#include <firmware/FirmwareUpdater.h>
#include <sync/Property_Base.h>
#include <sync/SyncMultiClient.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class HidDevices;
class WirelessTxThruDevice;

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

    /** endpoints makes the audio-endpoint access of the records' controllers (none when empty). */
    Session (HidDevices& registry, FirmwareUpdater& firmwareUpdater, LocalProperty<bool>& applicationSuspended,
             const CommsInputDevice::ImplFactory& endpoints = {});
    ~Session() override;

    UIDSignal firmwareUpdateRequired;   // an arrival needs an update first; no record is taken
    UIDSignal firmwareUpdateAvailable;  // an arrival has older firmware than the newest known; it is used
    UIDSignal deviceListChanged;        // a record was activated or released
    LocalProperty<std::vector<int>> excludedDeviceIds;   // devices the session must not use
    LocalProperty<bool> suspended { false };             // the session's copy of the suspended flag
    LocalProperty<std::vector<UID>> outOfSyncTransmitters;
    UIDSignal transmitterChannelAdded;  // a receiver reported a transmitter on a channel
    UIDSignal transmitterChannelRemoved;// a receiver reported a channel empty
    /** Set while a firmware update runs: arrivals wait until it turns false. */
    LocalProperty<bool> updateInProgress { false };

    //==============================================================================
    /** The record of uid; a shared default record when none matches. The empty uid finds the first
        free record. */
    DeviceState& getDeviceState (const UID& uid);
    WirelessState& getWirelessState (const UID& uid);
    BrozelConsoleState& getConsoleSettings (const UID& uid);
    BrozelSettingsState& getDeviceSettings (const UID& uid);

    /** The record's audio input is attached and held (both inputs of a two-input device; a console
        also needs its link ready). False without a record. */
    bool isInputReady (const UID& uid) const;
    /** Whether the present device deviceId must take a firmware update: the check made at its
        arrival, kept until it leaves or an update finishes (asked once when not yet known). */
    bool isUpdateRequired (int deviceId) { return updateRequired (deviceId); }
    /** For a transmitter channel: whether its transmitter's firmware is older than the catalogue's. */
    bool isTransmitterFirmwareOutdated (const UID& uid) const;
    /** For a transmitter channel: whether its transmitter is reachable. */
    bool isTransmitterConnected (const UID& uid) const;
    /** The uids of the active records, in uid order (kind, then device id). */
    std::vector<UID> getActiveDeviceUids() const;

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

private:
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
    DeviceState* findRecord (const UID& uid);
    const DeviceState* findRecord (const UID& uid) const;
    DeviceState* findRecordHolding (int deviceId);

    HidDevices& hid;
    std::vector<int> detachedDeviceIds;   // expected back after an update or a switch to mass storage
    bool suppressDeviceListChanged = false;
    FirmwareUpdater& updater;
    LocalProperty<bool>& devicesSuspended;
    std::unique_ptr<SyncMultiClient> syncClient;
    std::vector<DeviceState> records;     // never resized after construction: records do not move
    /** The update check's answer per device id, until the device leaves or an update finishes. */
    std::map<int, bool> updateRequiredCache;
    /** Lowered by the destructor, so that a task posted before it runs nothing. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (Session)
};
