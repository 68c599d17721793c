#include "Session.h"

#include "DeviceKinds.h"

#include <devices/StandaloneWirelessCommands.h>
#include <firmware/DeviceCatalogue.h>
#include <firmware/FirmwareUpdateCheck.h>
#include <hid/HidDevices.h>
#include <hid/SyncTreeDevice.h>

#include <algorithm>
#include <ctime>

namespace
{
bool contains (const std::vector<int>& ids, int id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

FirmwareVersion versionOf (const HidDeviceInfo& info)
{
    return { info.firmwareVersion[0], info.firmwareVersion[1], info.firmwareVersion[2] };
}

// Products that report no usable version before 0.3.0.
bool hasNoVersionBelow030 (std::uint16_t productId, const FirmwareVersion& version)
{
    const bool late = productId == 105 || productId == 106 || productId == 125 || productId == 129;
    return late && ! version.isAtLeast ({ 0, 3, 0 });
}

bool isWirelessKind (std::int32_t kind)
{
    return kind >= 3 && kind <= 21 && kind != 7;
}

// The current time shifted by the local offset from UTC, as the wireless units keep their clocks.
std::uint32_t localClockSeconds()
{
    const std::time_t now = std::time (nullptr);
    std::tm utc {};
    if (gmtime_r (&now, &utc) == nullptr)
        utc = std::tm {};
    utc.tm_isdst = -1;
    const std::time_t utcAsLocal = std::mktime (&utc);
    return static_cast<std::uint32_t> (now + (now - utcAsLocal));
}
} // namespace

Session::Session (HidDevices& registry, FirmwareUpdater& firmwareUpdater, LocalProperty<bool>& applicationSuspended,
                  const CommsInputDevice::ImplFactory& endpoints)
    : hid (registry), updater (firmwareUpdater), devicesSuspended (applicationSuspended),
      syncClient (std::make_unique<SyncMultiClient>())
{
    // Bindings and panels hold pointers into the records: the vector reaches its size once.
    records.reserve (numRecords);
    for (int i = 0; i < numRecords; ++i)
    {
        auto& record = records.emplace_back();
        record.input = std::make_unique<CommsInputDevice> (hid, endpoints);
        record.input2 = std::make_unique<CommsInputDevice> (hid, endpoints);
    }

    suspended.changed.connect (&Session::onSuspendedChanged, this);
    updateInProgress.changed.connect (&Session::onUpdateInProgressChanged, this);
    hid.deviceAdded.connect (&Session::onDeviceAdded, this);
    hid.deviceRemoved.connect (&Session::onDeviceRemoved, this);
    updater.finished.connect (&Session::onUpdaterFinished, this);
    devicesSuspended.changed.connect (&Session::onApplicationSuspendedChanged, this);

    onApplicationSuspendedChanged (devicesSuspended.get());
    startTimer (driveWatchTimerId, driveWatchIntervalMs);
    enumerateDevices();
}

Session::~Session()
{
    *alive = false;
    stopTimer (driveWatchTimerId);

    devicesSuspended.changed.disconnect (this);
    updater.finished.disconnect (this);
    hid.deviceRemoved.disconnect (this);
    hid.deviceAdded.disconnect (this);

    // These transmitters go before every other device object.
    for (auto& record : records)
        if (DeviceKind::isReleasedFirstAtShutdown (record.kind))
            record.device.reset();

    for (auto& record : records)
    {
        record.input2.reset();
        record.input.reset();
        record.device.reset();
    }
    records.clear();
}

//==============================================================================
void Session::enumerateDevices()
{
    for (int id : hid.getDeviceIds())
        onDeviceAdded (id);
}

void Session::onDeviceAdded (int deviceId)
{
    if (suspended.get() || updateInProgress.get())
        return;

    const auto info = hid.getDeviceInfo (deviceId);
    if (! info)
        return;

    auto* held = findRecordHolding (deviceId);
    const auto uid = makeDeviceUid (info->productId, deviceId);

    if (contains (detachedDeviceIds, deviceId))
    {
        // A transmitter that came back on HID without showing its drive is asked once more.
        if (DeviceKind::isDirectlyConnectedTransmitter (uid.kind) && held != nullptr
            && held->wireless.massStorageState.get() == MassStorageState::requested
            && held->wireless.massStorageText.get().isEmpty() && ! held->wireless.chargeCasePresent.get())
            sendMassStorageCommand (deviceId, hid);
        return;
    }

    if (contains (excludedDeviceIds.get(), deviceId))
        return;

    if (updateRequired (deviceId))
    {
        firmwareUpdateRequired (uid);
        return;
    }

    const auto* firmware = updater.firmwareData;
    const bool stillPresent = hid.getDeviceInfo (deviceId).has_value();
    const FirmwareVersion latest = firmware != nullptr && stillPresent ? firmware->getLatestVersion (info->productId) : FirmwareVersion {};

    if (const auto now = hid.getDeviceInfo (deviceId))
    {
        const auto version = versionOf (*now);
        if (! hasNoVersionBelow030 (now->productId, version) && findCatalogueEntry (now->productId) && version < latest)
            firmwareUpdateAvailable (uid);
    }

    if (held == nullptr)
        activateRecord (uid);
}

void Session::onDeviceRemoved (int deviceId)
{
    updateRequiredCache.erase (deviceId);

    if (contains (detachedDeviceIds, deviceId))
        return;

    for (auto& record : records)
    {
        const auto kind = record.kind;
        if (DeviceKind::isTransmitterChannel (kind))
            continue;

        if (record.deviceId == deviceId)
            releaseRecord ({ record.deviceId, record.kind });

        // A console enumerates anew at any removal.
        if (kind == DeviceKind::console)
            enumerateDevices();
    }
}

void Session::onUpdaterFinished (FirmwareUpdater::State)
{
    updateRequiredCache.clear();
}

void Session::onApplicationSuspendedChanged (bool isSuspended)
{
    juce::MessageManager::callAsync ([this, token = alive, isSuspended] {
        if (*token)
            applySuspended (isSuspended);
    });
}

void Session::applySuspended (bool isSuspended)
{
    for (auto& record : records)
    {
        if (! record.active.get())
            continue;

        const int target = isSuspended ? -1 : record.deviceId;
        if (record.device != nullptr)
            record.device->targetDeviceId.set (target);
        record.input->targetDeviceId.set (target);
        if (record.kind == DeviceKind::twoInputDevice)
            record.input2->targetDeviceId.set (target);
    }

    suspended.set (isSuspended);
}

void Session::onSuspendedChanged (bool isSuspended)
{
    if (! isSuspended)
        addDevicesWithoutRecord();
}

void Session::onUpdateInProgressChanged (bool inProgress)
{
    // Devices that arrived while the update ran were ignored then.
    if (! inProgress)
        addDevicesWithoutRecord();
}

void Session::addDevicesWithoutRecord()
{
    for (int id : hid.getDeviceIds())
        if (findRecordHolding (id) == nullptr)
            onDeviceAdded (id);
}

bool Session::updateRequired (int deviceId)
{
    // A console enumerates at every removal; the radio questions are asked once per visit.
    if (const auto cached = updateRequiredCache.find (deviceId); cached != updateRequiredCache.end())
        return cached->second;

    const bool required = isFirmwareUpdateAvailable (deviceId, hid);
    if (hid.getDeviceInfo (deviceId))
        updateRequiredCache[deviceId] = required;
    return required;
}

//==============================================================================
void Session::activateRecord (const UID& uid)
{
    if (DeviceKind::isTransmitterChannel (uid.kind) && isTransmitterFirmwareOutdated (uid))
    {
        firmwareUpdateRequired (uid);
        return;
    }

    auto* record = findRecord (UID {});
    if (record == nullptr)
        return;

    record->deviceId = uid.deviceId;
    record->kind = uid.kind;

    if (createDeviceObject (*record) && ! suppressDeviceListChanged)
        deviceListChanged (uid);
}

void Session::releaseRecord (const UID& uid)
{
    auto* record = findRecord (uid);
    if (record == nullptr || ! uid.isValid())
        return;

    releaseDeviceObject (*record);
    if (! suppressDeviceListChanged)
        deviceListChanged (uid);
}

void Session::onTransmitterConnectedChanged (bool connected, std::int32_t receiverDeviceId, int channel)
{
    const UID uid { receiverDeviceId, channel == 1 ? DeviceKind::secondChannel : DeviceKind::firstChannel };

    if (connected)
    {
        activateRecord (uid);
        transmitterChannelAdded (uid);
    }
    else
    {
        releaseRecord (uid);
        transmitterChannelRemoved (uid);
    }

    // The out-of-step list is refreshed here once channel records can be compared with their
    // transmitters; until then no channel counts as out of step and the list stays as it is.
}

bool Session::createDeviceObject (DeviceState& record)
{
    const auto info = hid.getDeviceInfo (record.deviceId);
    if (! info)
        return false;

    record.name.set (info->productName);
    record.serialNumber = info->serialNumber;
    record.firmwareVersion = versionOf (*info);
    record.device.reset();

    const int target = devicesSuspended.get() ? -1 : record.deviceId;

    record.active.set (true);

    if (isWirelessKind (record.kind))
    {
        record.wireless.massStorageState.set (MassStorageState::normal);
        record.wireless.massStorageText.set ({});
        record.wireless.massStorageFlag = 0;
        record.wireless.identify.set (false);
        record.wireless.dateTime.set (localClockSeconds());
    }

    record.input->channel.set (record.kind == DeviceKind::twoInputDevice ? 1 : 0);
    record.input->targetDeviceId.set (target);
    if (record.kind == DeviceKind::twoInputDevice)
    {
        record.input2->channel.set (2);
        record.input2->targetDeviceId.set (target);
    }
    return true;
}

void Session::releaseDeviceObject (DeviceState& record)
{
    if (record.kind == DeviceKind::console)
    {
        record.console.syncEnabled.set (false);
        record.console.transferModeType.set (TransferModeType {});
        record.console.volumePath.set ({});
        record.console.outputMultiMode.set (OutputMultiModeType {});
    }

    if (DeviceKind::isReceiver (record.kind))
    {
        const bool saved = std::exchange (suppressDeviceListChanged, true);
        onTransmitterConnectedChanged (false, record.deviceId, 0);
        onTransmitterConnectedChanged (false, record.deviceId, 1);
        suppressDeviceListChanged = saved;
    }

    record.device.reset();
    record.active.set (false);

    if (isWirelessKind (record.kind))
    {
        record.wireless.massStorageState.set (MassStorageState::normal);
        record.wireless.massStorageText.set ({});
        record.wireless.massStorageFlag = 0;
        record.wireless.identify.set (false);
    }

    record.input->targetDeviceId.set (-1);
    if (record.kind == DeviceKind::twoInputDevice)
        record.input2->targetDeviceId.set (-1);

    record.deviceId = -1;
    record.kind = 0;
}

void Session::timerCallback (int)
{
    // Timer 33 is the console drive watch's tick; the watch itself joins later.
}

//==============================================================================
DeviceState* Session::findRecord (const UID& uid)
{
    for (auto& record : records)
        if (record.deviceId == uid.deviceId && record.kind == uid.kind)
            return &record;
    return nullptr;
}

const DeviceState* Session::findRecord (const UID& uid) const
{
    return const_cast<Session*> (this)->findRecord (uid);
}

DeviceState* Session::findRecordHolding (int deviceId)
{
    for (auto& record : records)
        if (record.deviceId == deviceId)
            return &record;
    return nullptr;
}

DeviceState& Session::getDeviceState (const UID& uid)
{
    static DeviceState unmatched;
    auto* record = findRecord (uid);
    return record != nullptr ? *record : unmatched;
}

WirelessState& Session::getWirelessState (const UID& uid)
{
    static WirelessState unmatched;
    auto* record = findRecord (uid);
    return record != nullptr ? record->wireless : unmatched;
}

BrozelConsoleState& Session::getConsoleSettings (const UID& uid)
{
    static BrozelConsoleState unmatched;
    auto* record = findRecord (uid);
    return record != nullptr ? record->console : unmatched;
}

BrozelSettingsState& Session::getDeviceSettings (const UID& uid)
{
    static BrozelSettingsState unmatched;
    auto* record = findRecord (uid);
    return record != nullptr ? record->settings : unmatched;
}

bool Session::isInputReady (const UID& uid) const
{
    const auto* record = findRecord (uid);
    if (record == nullptr)
        return false;

    const bool ready = record->input->isReady();
    if (uid.kind == DeviceKind::twoInputDevice)
        return ready && record->input2->isReady();

    if (uid.kind == DeviceKind::console)
        if (const auto* console = dynamic_cast<const SyncTreeDevice*> (record->device.get()))
            return ready && console->synced.get();

    return ready;
}

std::uint16_t Session::transmitterCatalogueProductId (std::uint16_t transmitterProductId) noexcept
{
    switch (transmitterProductId)
    {
        case 61: case 68: case 86: case 95: case 99: case 105: return transmitterProductId;
        default: return 45;
    }
}

WirelessTxThruDevice* Session::findWirelessTransmitter (std::int32_t, bool) const
{
    // Receiver objects, and with them their transmitter objects, are not built yet.
    return nullptr;
}

bool Session::isTransmitterFirmwareOutdated (const UID& uid) const
{
    if (! DeviceKind::isTransmitterChannel (uid.kind) || findWirelessTransmitter (uid.deviceId, uid.kind == DeviceKind::secondChannel) == nullptr)
        return false;

    // The comparison of the transmitter's version joins with the transmitter objects.
    return false;
}

bool Session::isTransmitterConnected (const UID& uid) const
{
    if (! DeviceKind::isTransmitterChannel (uid.kind) || findWirelessTransmitter (uid.deviceId, uid.kind == DeviceKind::secondChannel) == nullptr)
        return false;

    return false;
}

std::vector<Session::UID> Session::getActiveDeviceUids() const
{
    std::vector<UID> uids;
    for (const auto& record : records)
        if (record.active.get())
            uids.push_back ({ record.deviceId, record.kind });

    std::sort (uids.begin(), uids.end(), uidLess);
    return uids;
}
