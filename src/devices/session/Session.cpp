/*
 * Keeps a fixed set of device records in step with the HID registry, the firmware updater, the
 * application's suspension and the mounted drives. An arrival passes the checks in
 * onDeviceAdded(), takes a free record in activateRecord() and gets its object and bindings in
 * createDeviceObject(); a removal runs the same path backwards through releaseDeviceObject(). A
 * device that is expected to vanish for a while is put on detachedDeviceIds instead: its record
 * stays, its targets become -1, and reattachDevice() later restores or releases it. Receivers add
 * up to two channel records, whose transmitter objects belong to the receiver's object. Timers
 * drive the mass-storage switch of single records and the search for console drives.
 */
#include "Session.h"

#include "DeviceBindings.h"
#include "DeviceKinds.h"
#include "FactoryDefaultSteps.h"

#include <devices/StandaloneWirelessCommands.h>
#include <devices/usb/ZentriSeries.h>
#include <devices/wireless/FindDriveByVolumeSerial.h>
#include <devices/wireless/WirelessTxDevice.h>
#include <firmware/catalogue/DeviceCatalogue.h>
#include <firmware/catalogue/DeviceKindRules.h>
#include <firmware/catalogue/FirmwareUpdateCheck.h>
#include <devices/usb/LornicMini.h>
#include <devices/usb/LornicPlus.h>
#include <devices/usb/Ombril.h>
#include <devices/usb/Quarn.h>
#include <devices/usb/Sobrin.h>
#include <devices/usb/Ubrix.h>
#include <devices/usb/ZelbinUsb.h>
#include <devices/usb/ZentriSeries.h>
#include <devices/wireless/BetrinRx.h>
#include <devices/wireless/BetrinTx.h>
#include <devices/wireless/JastelIIRx.h>
#include <devices/wireless/JastelIITx.h>
#include <devices/wireless/KestalRx.h>
#include <devices/wireless/KestalTx.h>
#include <devices/wireless/NolvarRx.h>
#include <devices/wireless/NolvarTx.h>
#include <devices/wireless/Penrik2Rx.h>
#include <devices/wireless/Penrik2Tx.h>
#include <devices/wireless/Quibrel.h>
#include <hid/Brozel.h>
#include <hid/HidDeviceId.h>
#include <hid/HidDevices.h>
#include <hid/SyncTreeDevice.h>
#include <platform/volumes/LinuxVolumeSystem.h>

#include <BuildSettings.h>

#include <algorithm>
#include <chrono>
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
    // For example, product 105 at 0.2.9 gives true, so onDeviceAdded() announces no available
    // update for it; at 0.3.0 its version is compared like that of other products.
    const bool late = productId == 105 || productId == 106 || productId == 125 || productId == 129;
    return late && ! version.isAtLeast ({ 0, 3, 0 });
}

bool isWirelessKind (std::int32_t kind)
{
    // The range includes the transmitter channels 20 and 21, whose wireless state is reset along
    // with the others; kind 7 lies inside the range but is not wireless.
    return kind >= 3 && kind <= 21 && kind != 7;
}

std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The current time shifted by the local offset from UTC, as the wireless units keep their clocks.
std::uint32_t localClockSeconds()
{
    const std::time_t now = std::time (nullptr);
    std::tm utc {};
    if (gmtime_r (&now, &utc) == nullptr)
        utc = std::tm {};
    // mktime() reads the UTC fields as local time, so the difference from now is the local offset.
    // At UTC+2 and 10:00 UTC it returns the instant 08:00 UTC, the difference is +7200 s, and the
    // result is now + 7200. The -1 lets the library decide whether daylight saving applies.
    utc.tm_isdst = -1;
    const std::time_t utcAsLocal = std::mktime (&utc);
    return static_cast<std::uint32_t> (now + (now - utcAsLocal));
}
} // namespace

// The order matters: the records exist before any signal is connected, and enumeration comes last
// because it already activates records and may send signals. A LinuxVolumeSystem is made only when
// the caller passes no volume system, and steadyMilliseconds() stands in when no clock is given.
Session::Session (HidDevices& registry, FirmwareUpdater& firmwareUpdater, LocalProperty<bool>& applicationSuspended,
                  const CommsInputDevice::ImplFactory& endpoints, platform::VolumeSystem* volumeSystem, SteadyClock clock)
    : hid (registry), updater (firmwareUpdater), devicesSuspended (applicationSuspended),
      syncClient (std::make_unique<SyncMultiClient>()),
      timerStarts (numRecords + 1, 0),
      storageWaitStart (numRecords, 0),
      ownVolumes (volumeSystem == nullptr ? std::make_unique<platform::LinuxVolumeSystem>() : nullptr),
      volumes (volumeSystem != nullptr ? *volumeSystem : *ownVolumes),
      consoleVolumes (volumes),
      steadyNow (clock ? std::move (clock) : SteadyClock (steadyMilliseconds))
{
    // Bindings and panels hold pointers into the records: the vector reaches its size once.
    records.reserve (numRecords);
    for (int i = 0; i < numRecords; ++i)
    {
        auto& record = records.emplace_back();
        // Both endpoint controllers are made once and stay with the record through every device it
        // holds. Releasing a device only unbinds them and points them at -1, so code working on
        // these records uses input and input2 without a null test.
        record.input = std::make_unique<CommsInputDevice> (hid, endpoints);
        record.input2 = std::make_unique<CommsInputDevice> (hid, endpoints);
    }

    excludedDeviceIds.changed.connect (&Session::onExcludedDeviceIdsChanged, this);
    suspended.changed.connect (&Session::onSuspendedChanged, this);
    updateInProgress.changed.connect (&Session::onUpdateInProgressChanged, this);
    hid.deviceAdded.connect (&Session::onDeviceAdded, this);
    hid.deviceRemoved.connect (&Session::onDeviceRemoved, this);
    updater.stateChanged.connect (&Session::onUpdaterStateChanged, this);
    updater.finished.connect (&Session::onUpdaterFinished, this);
    devicesSuspended.changed.connect (&Session::onApplicationSuspendedChanged, this);

    // This only posts a message, so applySuspended() runs after the enumeration below.
    // createDeviceObject() therefore reads devicesSuspended itself to choose its target.
    onApplicationSuspendedChanged (devicesSuspended.get());
    startTimer (driveWatchTimerId, driveWatchIntervalMs);
    enumerateDevices();
}

Session::~Session()
{
    *alive = false;
    stopTimer (driveWatchTimerId);
    for (int i = 0; i < numRecords; ++i)
        stopTimer (i);

    // These signals belong to objects handed in by the caller; a slot left connected would call
    // into a destroyed session.
    devicesSuspended.changed.disconnect (this);
    updater.finished.disconnect (this);
    updater.stateChanged.disconnect (this);
    hid.deviceRemoved.disconnect (this);
    hid.deviceAdded.disconnect (this);

    // These transmitters go before every other device object.
    for (auto& record : records)
        if (DeviceKind::isReleasedFirstAtShutdown (record.kind))
            record.device.reset();

    for (auto& record : records)
    {
        // All objects are deleted before any record is. A receiver's transmitters are bound to
        // channel records elsewhere in the vector, so deleting record by record could leave such
        // an object bound to observables that are already gone.
        record.input2.reset();
        record.input.reset();
        record.device.reset();
    }
    records.clear();
}

//==============================================================================
void Session::enumerateDevices()
{
    // Calling this repeatedly creates no second record: a device that already holds one goes
    // through the checks of onDeviceAdded() again, and only its activation is skipped.
    for (int id : hid.getDeviceIds())
        onDeviceAdded (id);
}

// The checks run from cheap to costly, and the first that applies ends the visit: session paused,
// device gone, id detached, id excluded, update required. An available but optional update is only
// announced, and the device still gets its record.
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
    // The device is looked up again here and below because info was read before updateRequired().
    // One that has left in the meantime is not announced as updatable.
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

// The cached update answer is dropped even for a detached device, so the question is asked anew
// when it returns. The record itself is kept while the id is detached, since reattachDevice()
// decides about it.
void Session::onDeviceRemoved (int deviceId)
{
    updateRequiredCache.erase (deviceId);

    if (contains (detachedDeviceIds, deviceId))
        return;

    releaseRecordsHolding (deviceId);
}

void Session::releaseRecordsHolding (int deviceId)
{
    for (auto& record : records)
    {
        // The kind is copied first because releaseRecord() resets it to 0, and the console test
        // below still needs the old value.
        const auto kind = record.kind;
        // Channel records carry the receiver's id too, but they are released from within the
        // receiver's own release, while its transmitter objects still exist.
        if (DeviceKind::isTransmitterChannel (kind))
            continue;

        if (record.deviceId == deviceId)
            releaseRecord ({ record.deviceId, record.kind });

        // A console enumerates anew at any removal.
        if (kind == DeviceKind::console)
            enumerateDevices();
    }
}

void Session::onApplicationSuspendedChanged (bool isSuspended)
{
    // The token is the flag the destructor clears. It is tested before anything of the session is
    // touched, because the message may be delivered after the session has gone.
    juce::MessageManager::callAsync ([this, token = alive, isSuspended] {
        if (*token)
            applySuspended (isSuspended);
    });
}

// Points every active record's object and endpoints at -1, or back at the record's own id.
// Bindings and records stay as they are, so resuming needs no rebuild.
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

    // Set last, because its listener onSuspendedChanged() adds and re-attaches devices on resuming
    // and should find the targets already restored.
    suspended.set (isSuspended);
}

void Session::onSuspendedChanged (bool isSuspended)
{
    if (isSuspended)
        return;

    // Ids still on the detached list are turned away by onDeviceAdded(), so this step leaves them
    // to the loop below.
    addDevicesWithoutRecord();

    // Each id detached at this moment once, though re-attaching changes the list.
    std::vector<int> detached;
    for (int id : detachedDeviceIds)
        if (! contains (detached, id))
            detached.push_back (id);
    // The loop runs over a copy: reattachDevice() erases from detachedDeviceIds, which would
    // invalidate an iteration over the list itself.
    for (int id : detached)
        reattachDevice (id);
}

void Session::onUpdateInProgressChanged (bool inProgress)
{
    // Devices that arrived while the update ran were ignored then.
    if (! inProgress)
        addDevicesWithoutRecord();
}

void Session::addDevicesWithoutRecord()
{
    // The record lookup is repeated for each id, so devices that already hold a record are passed
    // over and their update checks are not run again.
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
    // The answer is kept only while the device is present. onDeviceRemoved() is what drops a
    // single entry, so one stored for a device already gone could outlive its visit.
    if (hid.getDeviceInfo (deviceId))
        updateRequiredCache[deviceId] = required;
    return required;
}

//==============================================================================
void Session::activateRecord (const UID& uid)
{
    // A channel whose transmitter has outdated firmware takes no record; the update is reported
    // under the channel's uid instead.
    if (DeviceKind::isTransmitterChannel (uid.kind) && isTransmitterFirmwareOutdated (uid))
    {
        firmwareUpdateRequired (uid);
        return;
    }

    // A free record carries the empty uid, so searching for that uid finds the first free slot.
    // When all numRecords slots are taken, the device is left without one.
    auto* record = findRecord (UID {});
    if (record == nullptr)
        return;

    record->deviceId = uid.deviceId;
    record->kind = uid.kind;

    // Channel records built along with their receiver are not announced, since
    // suppressDeviceListChanged is set during that time.
    if (createDeviceObject (*record) && ! suppressDeviceListChanged)
        deviceListChanged (uid);
}

// The empty uid is refused because findRecord() would match a free record with it. The release
// comes before the announcement, so listeners no longer find the device among the active uids.
void Session::releaseRecord (const UID& uid)
{
    auto* record = findRecord (uid);
    if (record == nullptr || ! uid.isValid())
        return;

    releaseDeviceObject (*record);
    if (! suppressDeviceListChanged)
        deviceListChanged (uid);
}

// Turns a transmitter's link state into a channel record: channel 1 becomes kind 21, anything else
// kind 20. A call with false for a channel that has no record releases nothing but still sends
// transmitterChannelRemoved and refreshes the list.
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

    refreshOutOfSyncList();
}

void Session::refreshOutOfSyncList()
{
    // Works on a copy and stores it once at the end. Uids are only added here: an entry already
    // present is not doubled, and one that is back in sync is not taken off.
    auto list = outOfSyncTransmitters.get();
    for (auto& record : records)
    {
        if (! record.active.get() || ! DeviceKind::isTransmitterChannel (record.kind))
            continue;

        const UID uid { record.deviceId, record.kind };
        if (auto* transmitter = findWirelessTransmitter (record.deviceId, record.kind == DeviceKind::secondChannel))
            if (! TransmitterChannelBinding::isTransmitterRecordInSync (record, *transmitter)
                && std::find (list.begin(), list.end(), uid) == list.end())
                list.push_back (uid);
    }
    outOfSyncTransmitters.set (list);
}

// Fills a record whose uid is already set: identity, object, bindings, channel records, then
// endpoints. It returns false only when the registry does not know the id. A kind without an
// object still becomes active and gets its endpoint, and a channel record borrows the transmitter
// object inside its receiver instead of owning one.
bool Session::createDeviceObject (DeviceState& record)
{
    const auto info = hid.getDeviceInfo (record.deviceId);
    if (! info)
        return false;

    record.name.set (info->productName);
    record.serialNumber = info->serialNumber;
    record.firmwareVersion = versionOf (*info);

    // The record's signals hold slots into an old object: part them before it goes.
    if (record.device != nullptr)
        unbindDeviceObject (record);
    record.device.reset();

    // While the application is suspended, everything is built and bound but aimed at -1;
    // applySuspended() supplies the real id later.
    const int target = devicesSuspended.get() ? -1 : record.deviceId;
    const auto kind = record.kind;
    bool startLevelRequested = false;

    if (DeviceKind::isTransmitterChannel (kind))
    {
        if (auto* transmitter = findWirelessTransmitter (record.deviceId, kind == DeviceKind::secondChannel))
        {
            channelBinding.bind (*transmitter, record);
            // The registry entry read above belongs to the receiver, so its serial number and
            // version are replaced by the transmitter's own.
            record.serialNumber = transmitter->serialText.get();
            record.firmwareVersion = transmitter->firmwareVersion.get();
        }
    }
    else if (auto object = makeDeviceObject (record))
    {
        auto* wireless = dynamic_cast<WirelessDevice*> (object.get());

        // This must precede setting targetDeviceId below: the reset is sent at the next attach, so
        // the flag has to be up before the object gets its target. reattachDevice() keeps the same
        // order.
        if (auto* zentri = dynamic_cast<ZentriSeries*> (object.get()))
            FactoryDefaultSteps::applyResetPending (resetPendingIds, *zentri, target);

        // A console's link starts only when asked, after its record is bound.
        if (auto* console = dynamic_cast<Brozel*> (object.get()))
        {
            console->enabled.set (false);
            console->synced.set (false);
        }

        object->targetDeviceId.set (target);

        if (auto* zelbin = dynamic_cast<ZelbinUsb*> (object.get()))
            FactoryDefaultSteps::applyZelbinFactoryDefaults (resetPendingIds, *zelbin, target);
        // The id is rebuilt from product 76 and the serial number, so a device listed as product
        // 76 is found even when it now reports another product of kind 31, such as 84.
        if (auto* ombril = dynamic_cast<Ombril*> (object.get()))
            startLevelRequested = FactoryDefaultSteps::applyOmbrilFactoryDefaults (
                resetPendingIds, *ombril, makeHidDeviceId (BuildSettings::makerVendorId, 76, info->serialNumber));

        // The pointer is used without a test, so every kind in isReceiver() has to be built as a
        // WirelessDevice by makeDeviceObject(). Receivers go active before their set is bound,
        // other wireless devices after it.
        const bool receiver = DeviceKind::isReceiver (kind);
        if (receiver)
            wireless->active.set (true);

        if (const auto* set = DeviceBindings::forKind (kind))
            set->bind (*object, record);

        if (DeviceKind::isDirectlyConnectedTransmitter (kind))
        {
            // The listener keeps the record's position, which is also its timer id. The
            // subtraction holds because the records lie in one vector that is never regrown.
            const int index = static_cast<int> (&record - records.data());
            record.wireless.massStorageState.changed.connect ([this, index] (MassStorageState) { onMassStorageStateChanged (index); });
        }

        if (wireless != nullptr && ! receiver)
            wireless->active.set (true);

        // The cast is made before the move, and the raw pointer stays usable because moving the
        // unique_ptr does not move the object.
        auto* rx = receiver ? dynamic_cast<WirelessRxDevice*> (object.get()) : nullptr;
        // The record has to own the object before the channels are handled:
        // findWirelessTransmitter() reaches the transmitters through record.device.
        record.device = std::move (object);

        if (rx != nullptr)
        {
            // The channel records of reachable transmitters are made now, without announcing them
            // as new devices.
            const bool saved = std::exchange (suppressDeviceListChanged, true);
            const auto receiverId = record.deviceId;
            int channel = 0;
            for (auto* transmitter : { rx->firstTransmitter.get(), rx->secondTransmitter.get() })
            {
                // Each listener copies its own channel number, 0 for the first transmitter and 1
                // for the second. It covers later changes; the call below reports the state that
                // holds now, so a transmitter already connected gets its record at once.
                transmitter->connected.changed.connect ([this, receiverId, channel] (bool connected) {
                    onTransmitterConnectedChanged (connected, receiverId, channel);
                });
                onTransmitterConnectedChanged (transmitter->connected.get(), receiverId, channel);
                ++channel;
            }
            // The earlier value is restored instead of a plain false, so an enclosing suppression
            // stays in force.
            suppressDeviceListChanged = saved;
        }

        if (kind == DeviceKind::console)
        {
            // Emptying the remembered lists makes the next watchDrives() see a difference when
            // drives are mounted, so the new console's own drives are sorted out from the others.
            consoleDrives.clear();
            padDrives.clear();
        }
    }

    record.active.set (true);

    if (isWirelessKind (kind))
    {
        record.wireless.massStorageState.set (MassStorageState::normal);
        record.wireless.massStorageText.set ({});
        record.wireless.massStorageFlag = 0;
        record.wireless.identify.set (false);
        record.wireless.dateTime.set (localClockSeconds());
    }

    // A two-input device uses channels 1 and 2 of its endpoint through input and input2; every
    // other kind uses channel 0.
    record.input->channel.set (kind == DeviceKind::twoInputDevice ? 1 : 0);
    record.input->targetDeviceId.set (target);
    // Set before the endpoint is bound, like the object's factory values, so that the record takes
    // the level over.
    if (startLevelRequested)
        record.input->level.set (FactoryDefaultSteps::ombrilStartLevelDb);
    DeviceBindings::inputEndpoint().bindTyped (*record.input, record);

    if (kind == DeviceKind::twoInputDevice)
    {
        record.input2->channel.set (2);
        record.input2->targetDeviceId.set (target);
        DeviceBindings::inputEndpoint2().bindTyped (*record.input2, record);
    }
    return true;
}

// Builds the object for a record's kind and gives null for 0, 2, 7, 20 and 21. Kind 7 has products
// but no class, so such a device lives on its endpoint alone. The object is neither bound nor
// aimed at a device here; createDeviceObject() does both.
std::unique_ptr<CommsTargeteable> Session::makeDeviceObject (const DeviceState& record) const
{
    // Host mode 4: receivers are host-controlled, the microphones' processing is on and they poll in
    // mode 0; the LornicPlus level is not written.
    constexpr std::int32_t hostMode = 4;
    constexpr bool hostControlled = true;
    const int processingActive = deviceFlagForSessionMode (hostMode, record.kind) ? 1 : 0;
    constexpr int pollMode = 0;

    switch (record.kind)
    {
        // The console borrows syncClient as a raw pointer, so the client has to outlive it; the
        // destructor deletes the device objects in its body, before any member goes.
        case 1: return std::make_unique<Brozel> (syncClient.get(), hid, &volumes);
        case 3: return std::make_unique<Penrik2Rx> (hid, hostControlled);
        case 4: return std::make_unique<Penrik2Tx> (hid);
        case 5: return std::make_unique<BetrinRx> (hid, hostControlled);
        case 6: return std::make_unique<BetrinTx> (hid);
        case 8: return std::make_unique<KestalRx> (hid, hostControlled, false);
        case 9: case 10: return std::make_unique<KestalTx> (hid);
        case 11: return std::make_unique<KestalRx> (hid, hostControlled, true);
        case 12: case 19: return std::make_unique<Quibrel> (hid);
        case 13: return std::make_unique<NolvarRx> (hid, hostControlled, false);
        case 14: return std::make_unique<NolvarTx> (hid);
        case 15: case 16: return std::make_unique<NolvarRx> (hid, hostControlled, true);
        case 17: return std::make_unique<JastelIIRx> (hid, hostControlled);
        case 18: return std::make_unique<JastelIITx> (hid);
        case 22: return std::make_unique<Ubrix> (hid, processingActive, pollMode);
        case 23: return std::make_unique<Sobrin> (hid, processingActive, pollMode);
        case 24: return std::make_unique<Pettar> (hid, processingActive, pollMode);
        case 25: return std::make_unique<LornicPlus> (hid, processingActive, pollMode, false);
        case 26: return std::make_unique<Nimsel> (hid, processingActive, pollMode);
        case 27: return std::make_unique<Hadrel> (hid, processingActive, pollMode);
        case 28: return std::make_unique<Quarn> (hid, processingActive, pollMode);
        case 29: return std::make_unique<LornicMini> (hid, processingActive, pollMode);
        case 30: return std::make_unique<ZelbinUsb> (hid, processingActive, pollMode);
        case 31: return std::make_unique<Ombril> (hid, processingActive);
        default: return nullptr;
    }
}

// Depends on the record still having the kind and device id it was bound with, because both select
// what is undone. Callers clear them only afterwards.
void Session::unbindDeviceObject (DeviceState& record)
{
    if (DeviceKind::isTransmitterChannel (record.kind))
    {
        // The transmitter object belongs to the receiver's object; without it only the record's
        // side can be cleared.
        if (auto* transmitter = findWirelessTransmitter (record.deviceId, record.kind == DeviceKind::secondChannel))
            channelBinding.unbind (*transmitter, record);
        else
            TransmitterChannelBinding::clearRecordSignals (record);
        return;
    }

    if (record.device != nullptr)
        if (const auto* set = DeviceBindings::forKind (record.kind))
            set->unbind (*record.device, record);
}

// Undoes createDeviceObject(). Unbinding comes first so that the resets below change only the
// record and are not passed on to the device. The uid is cleared last because the unbinding, the
// channel release and the kind tests all read it. The two endpoint controllers survive for the
// next device.
void Session::releaseDeviceObject (DeviceState& record)
{
    const auto kind = record.kind;
    unbindDeviceObject (record);

    // The unbinding dropped the session's mass-storage listener, so a switch in progress ends here:
    // its timer would act on whatever takes the record next.
    const int index = static_cast<int> (&record - records.data());
    stopTimer (index);
    timerStarts[(size_t) index] = 0;
    storageWaitStart[(size_t) index] = 0;

    // The cast needs the object, so this has to stand before record.device is reset.
    if (dynamic_cast<KestalRx*> (record.device.get()) != nullptr)
    {
        record.wireless.chargeCasePresent.set (false);
        record.wireless.chargeCaseSerial.set ({});
    }

    if (kind == DeviceKind::console)
    {
        record.console.syncEnabled.set (false);
        record.console.transferModeType.set (TransferModeType {});
        record.console.volumePath.set ({});
        record.console.outputMultiMode.set (OutputMultiModeType {});
        // With the lists emptied, the next watchDrives() compares in full, and drives that were
        // hidden as this console's own can get records of their own.
        consoleDrives.clear();
        padDrives.clear();
    }

    // A receiver's channel records go before the receiver object that owns their transmitters.
    if (auto* rx = DeviceKind::isReceiver (kind) ? dynamic_cast<WirelessRxDevice*> (record.device.get()) : nullptr)
    {
        const bool saved = std::exchange (suppressDeviceListChanged, true);
        int channel = 0;
        for (auto* transmitter : { rx->firstTransmitter.get(), rx->secondTransmitter.get() })
        {
            // The listeners go first so that nothing arriving while the receiver is taken down
            // reports the channel again. The removal is then reported by hand, while the
            // transmitter still exists for unbinding.
            transmitter->connected.changed.disconnect_all();
            onTransmitterConnectedChanged (false, record.deviceId, channel++);
        }
        suppressDeviceListChanged = saved;
    }

    record.device.reset();
    record.active.set (false);

    if (isWirelessKind (kind))
    {
        record.wireless.massStorageState.set (MassStorageState::normal);
        record.wireless.massStorageText.set ({});
        record.wireless.massStorageFlag = 0;
        record.wireless.identify.set (false);
    }

    DeviceBindings::inputEndpoint().unbindTyped (*record.input, record);
    record.input->targetDeviceId.set (-1);
    if (kind == DeviceKind::twoInputDevice)
    {
        DeviceBindings::inputEndpoint2().unbindTyped (*record.input2, record);
        record.input2->targetDeviceId.set (-1);
    }

    // From here on the record matches the empty uid and can be taken by the next activation.
    record.deviceId = -1;
    record.kind = 0;
}

void Session::timerCallback (int timerId)
{
    // Every timer id passes through here. Ids 0 to numRecords - 1 stand for records, and any other
    // returns at once.
    checkMassStorageSwitch (timerId);
    if (timerId == driveWatchTimerId)
        watchDrives();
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
    // Removing const is sound here because the other overload only searches and changes nothing.
    return const_cast<Session*> (this)->findRecord (uid);
}

// Matches on the id alone and takes the first hit, so for a receiver it may be a channel record.
// Use findDeviceRecord() where the device's own record is needed.
DeviceState* Session::findRecordHolding (int deviceId)
{
    for (auto& record : records)
        if (record.deviceId == deviceId)
            return &record;
    return nullptr;
}

DeviceState* Session::findActiveDeviceState (const UID& uid)
{
    // The empty uid would find a free record.
    if (! uid.isValid())
        return nullptr;
    auto* record = findRecord (uid);
    return record != nullptr && record->active.get() ? record : nullptr;
}

// An unknown uid gets one default record shared by all such calls. Its input and input2 are null,
// unlike those of the session's own records, so they must not be used without a test.
DeviceState& Session::getDeviceState (const UID& uid)
{
    static DeviceState unmatched;
    auto* record = findRecord (uid);
    return record != nullptr ? *record : unmatched;
}

/** The member of uid's record; one default block of its own for each member when none matches. */
template <auto member>
auto& Session::recordMemberOrDefault (const UID& uid)
{
    using Block = std::remove_reference_t<decltype (std::declval<DeviceState&>().*member)>;
    static Block unmatched;
    auto* record = findRecord (uid);
    return record != nullptr ? record->*member : unmatched;
}

WirelessState& Session::getWirelessState (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::wireless> (uid);
}

// The uid's kind is not checked: the block of whichever record matches is returned, even if its
// device is of another family. The same goes for the other accessors of this group.
SobrinSwitches& Session::getStateForProduct28 (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::sobrin> (uid);
}

NimselSwitches& Session::getStateForProduct58 (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::nimsel> (uid);
}

LornicPlusSwitches& Session::getStateForProduct53 (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::lornicPlus> (uid);
}

QuarnSwitches& Session::getStateForProduct26 (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::quarn> (uid);
}

LornicMiniSwitches& Session::getStateForKind29 (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::lornicMini> (uid);
}

BrozelConsoleState& Session::getConsoleSettings (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::console> (uid);
}

BrozelSettingsState& Session::getDeviceSettings (const UID& uid)
{
    return recordMemberOrDefault<&DeviceState::settings> (uid);
}

// A two-input device needs both endpoints ready, and a console also needs its link to be synced. A
// console record without a SyncTreeDevice is judged by its endpoint alone.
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
        // Transmitters outside the list share the catalogue entry of product 45: 68 stays 68,
        // while 41 gives 45.
        default: return 45;
    }
}

// The result belongs to the receiver's object and lasts only as long as it does. It is null when
// no receiver with this id has been built.
WirelessTxThruDevice* Session::findWirelessTransmitter (std::int32_t receiverDeviceId, bool second) const
{
    for (const auto& record : records)
        if (record.deviceId == receiverDeviceId && DeviceKind::isReceiver (record.kind))
            if (auto* rx = dynamic_cast<WirelessRxDevice*> (record.device.get()))
                return second ? rx->secondTransmitter.get() : rx->firstTransmitter.get();
    return nullptr;
}

bool Session::isTransmitterFirmwareOutdated (const UID& uid) const
{
    if (! DeviceKind::isTransmitterChannel (uid.kind))
        return false;

    const auto* transmitter = findWirelessTransmitter (uid.deviceId, uid.kind == DeviceKind::secondChannel);
    // An unconnected transmitter never counts as outdated, so the version it last reported is not
    // judged.
    if (transmitter == nullptr || ! hid.getDeviceInfo (uid.deviceId) || ! transmitter->connected.get())
        return false;

    const auto entry = findCatalogueEntry (transmitterCatalogueProductId (transmitter->transmitterProductId.get()));
    return entry.has_value() && transmitter->firmwareVersion.get() < entry->latest;
}

bool Session::isTransmitterConnected (const UID& uid) const
{
    if (! DeviceKind::isTransmitterChannel (uid.kind))
        return false;

    const auto* transmitter = findWirelessTransmitter (uid.deviceId, uid.kind == DeviceKind::secondChannel);
    return transmitter != nullptr && transmitter->connected.get();
}

std::vector<Session::UID> Session::getActiveDeviceUids() const
{
    std::vector<UID> uids;
    for (const auto& record : records)
        if (record.active.get())
            uids.push_back ({ record.deviceId, record.kind });

    // Sorting makes the order independent of which slots the devices happen to occupy.
    std::sort (uids.begin(), uids.end(), uidLess);
    return uids;
}

//==============================================================================
// Absences: firmware updates, mass storage, suspension; and the console drives.

namespace
{
struct ResetAfterUpdate
{
    std::uint16_t productId;
    FirmwareVersion below;   // the reset is needed by versions before this one
};

// Each limit is exclusive. Product 74 at 1.1.8 needs the reset, at 1.1.9 it does not, and a
// product missing from the table never does.
constexpr ResetAfterUpdate resetsAfterUpdate[] {
    { 51, { 1, 0, 6 } }, { 58, { 1, 0, 6 } }, { 62, { 1, 0, 7 } }, { 74, { 1, 1, 9 } }, { 76, { 1, 1, 4 } }, { 84, { 1, 1, 4 } },
};

bool needsResetAfterUpdate (const HidDeviceInfo& info)
{
    const auto version = versionOf (info);
    return std::any_of (std::begin (resetsAfterUpdate), std::end (resetsAfterUpdate), [&] (const ResetAfterUpdate& r) {
        return r.productId == info.productId && version < r.below;
    });
}

void addOnce (std::vector<int>& ids, int id)
{
    if (! contains (ids, id))
        ids.push_back (id);
}

// Covers the endpoints only; callers move the device object's target themselves.
void pointRecordAt (DeviceState& record, int target)
{
    record.input->targetDeviceId.set (target);
    if (record.kind == DeviceKind::twoInputDevice)
        record.input2->targetDeviceId.set (target);
}
} // namespace

DeviceState* Session::findDeviceRecord (int deviceId)
{
    // A transmitter channel carries its receiver's id but stands for the transmitter, not the device.
    for (auto& record : records)
        if (record.deviceId == deviceId && ! DeviceKind::isTransmitterChannel (record.kind))
            return &record;
    return nullptr;
}

// The record keeps its uid, values and bindings and stays active; only the targets change. The id
// is not entered in detachedDeviceIds here, so callers who expect the device to leave the registry
// add it first.
void Session::detachDevice (int deviceId)
{
    auto* record = findDeviceRecord (deviceId);
    if (record == nullptr)
        return;

    pointRecordAt (*record, -1);
    if (record->device != nullptr)
        record->device->targetDeviceId.set (-1);
}

void Session::reattachDevice (int deviceId)
{
    // The id comes off the list first, because onDeviceRemoved() and onDeviceAdded() both turn
    // back for a detached id and the branches below rely on them. All its occurrences go.
    detachedDeviceIds.erase (std::remove (detachedDeviceIds.begin(), detachedDeviceIds.end(), deviceId), detachedDeviceIds.end());

    if (! contains (hid.getDeviceIds(), deviceId))
    {
        onDeviceRemoved (deviceId);
        return;
    }

    if (updateRequired (deviceId))
    {
        // Rebuilt through a new arrival, which reports the update and takes no record.
        onDeviceRemoved (deviceId);
        onDeviceAdded (deviceId);
        return;
    }

    auto* record = findDeviceRecord (deviceId);
    if (record == nullptr)
    {
        onDeviceAdded (deviceId);
        return;
    }

    // Reached only when the device is present, needs no update and still has its record, so
    // restoring the targets is enough.
    pointRecordAt (*record, deviceId);
    if (record->device != nullptr)
    {
        if (auto* microphone = dynamic_cast<ZentriSeries*> (record->device.get()))
            FactoryDefaultSteps::applyResetPending (resetPendingIds, *microphone, deviceId);
        record->device->targetDeviceId.set (deviceId);
    }

    // Read again because the firmware may have been replaced during the absence.
    if (const auto info = hid.getDeviceInfo (deviceId))
        record->firmwareVersion = versionOf (*info);

    // Announced even while channel records are being built: the device itself came back.
    deviceListChanged (UID { record->deviceId, record->kind });
}

bool Session::isResetPending (int deviceId) const
{
    return contains (resetPendingIds, deviceId);
}

void Session::onExcludedDeviceIdsChanged (std::vector<int> ids)
{
    // Detached ids are passed over, so excluding a device during its update or storage switch does
    // not take away the record that waits for it.
    for (int id : ids)
        if (! contains (detachedDeviceIds, id))
            releaseRecordsHolding (id);
}

void Session::onUpdaterStateChanged (FirmwareUpdater::State)
{
    // This runs at every state change of the updater, so each step has to bear repetition:
    // addOnce() keeps the lists free of duplicates, and detaching again leaves the targets at -1.
    const int id = updater.deviceId.get();
    if (suspended.get() || id == -1)
        return;

    // The device leaves and comes back during the update: its record waits for it.
    addOnce (detachedDeviceIds, id);
    updatingDeviceId = id;

    // The version is that of the firmware installed at this moment, so the need for a reset has to
    // be noted before the new one replaces it. Later changes find the id listed already or the
    // device absent.
    if (const auto info = hid.getDeviceInfo (id); info && needsResetAfterUpdate (*info))
        addOnce (resetPendingIds, id);

    detachDevice (id);
}

void Session::onUpdaterFinished (FirmwareUpdater::State)
{
    // The new firmware may answer the update check differently.
    updateRequiredCache.clear();

    // When the update ends during a suspension, the id stays detached, and onSuspendedChanged()
    // re-attaches it on resuming.
    if (suspended.get() || updatingDeviceId == -1)
        return;

    reattachDevice (updatingDeviceId);
    updatingDeviceId = -1;
}

//==============================================================================
juce::String Session::volumeSerialText (std::uint32_t serial)
{
    // Room for the eight hex digits of a 32-bit value and the terminating zero.
    char text[9] {};
    // Written in lower case without leading zeros: 0x00AB12CD becomes "ab12cd".
    std::snprintf (text, sizeof (text), "%x", static_cast<unsigned int> (serial));
    return text;
}

void Session::onMassStorageStateChanged (int recordIndex)
{
    if (recordIndex < 0 || recordIndex >= numRecords)
        return;

    auto& record = records[(size_t) recordIndex];
    // The slot may hold another kind of device by now, so the kind is tested again.
    if (! DeviceKind::isDirectlyConnectedTransmitter (record.kind))
        return;

    auto& wireless = record.wireless;
    switch (wireless.massStorageState.get())
    {
        case MassStorageState::normal:
            // A cancelled switch ends here: its timer must not report it as failed later.
            stopTimer (recordIndex);
            storageWaitStart[(size_t) recordIndex] = 0;
            [[fallthrough]];
        case MassStorageState::failed:
            // A record being released resets its state too: there is nothing to re-attach then.
            if (record.active.get())
                reattachDevice (record.deviceId);
            wireless.massStorageText.set ({});
            wireless.massStorageFlag = 0;
            break;

        case MassStorageState::requested:
            // The flag marks the command as not yet sent. checkMassStorageSwitch() clears it when
            // the waiting time since timerStarts is over.
            wireless.massStorageFlag = 1;
            timerStarts[(size_t) recordIndex] = steadyNow();
            startTimer (recordIndex, massStoragePollMs);
            break;
    }
}

void Session::endMassStorageSwitch (int recordIndex)
{
    // Zero means that the wait before the drive search has not begun, so the next switch in this
    // slot starts it afresh.
    storageWaitStart[(size_t) recordIndex] = 0;
    stopTimer (recordIndex);
}

// Advances one record's switch by a step at each timer tick. While massStorageFlag is set it waits
// out massStorageCommandDelayMs, sends the command and detaches the device. With the flag cleared
// it waits again, then looks for the transmitter's drive at each tick until one appears or
// massStorageTimeoutMs has passed.
void Session::checkMassStorageSwitch (int timerId)
{
    if (timerId < 0 || timerId >= numRecords)
        return;

    const auto index = (size_t) timerId;
    auto& record = records[index];
    auto& wireless = record.wireless;
    const int deviceId = record.deviceId;
    const auto time = steadyNow();
    const auto elapsed = time - timerStarts[index];
    const bool present = hid.getDeviceInfo (deviceId).has_value();

    if (wireless.massStorageFlag != 0)
    {
        if (! present)
        {
            // Left before the command: an ordinary removal, already handled.
            endMassStorageSwitch (timerId);
            return;
        }

        if (elapsed < massStorageCommandDelayMs)
            return;

        wireless.massStorageFlag = 0;
        // With a charge case present no command is sent, yet the device is detached and its drive
        // awaited just the same.
        if (! wireless.chargeCasePresent.get())
        {
            // Its departure from the registry is expected now.
            addOnce (detachedDeviceIds, deviceId);
            if (! sendMassStorageCommand (deviceId, hid))
            {
                // The state's listener re-attaches the device and takes its id off the detached
                // list, so the return has to skip the detachDevice() below.
                wireless.massStorageState.set (MassStorageState::failed);
                return;
            }
        }

        detachDevice (deviceId);
        // The clock restarts here: the absence and timeout limits below count from the detachment,
        // not from the request.
        timerStarts[index] = time;
        return;
    }

    // For a device that has left the registry, the limit counts from the detachment and not from
    // the moment it disappeared.
    if (! present && time - timerStarts[index] >= massStorageAbsenceMs)
    {
        reattachDevice (deviceId);   // releases the record of a device that has gone
        endMassStorageSwitch (timerId);
        return;
    }

    // The first tick after the detachment starts the wait, and the search begins
    // driveSearchDelayMs later.
    if (storageWaitStart[index] == 0)
        storageWaitStart[index] = time;
    if (time - storageWaitStart[index] < driveSearchDelayMs)
        return;

    bool found = false;
    if (wireless.massStorageState.get() == MassStorageState::requested && record.device != nullptr)
    {
        const auto* transmitter = dynamic_cast<const WirelessTxDevice*> (record.device.get());
        const auto serial = transmitter != nullptr ? transmitter->volumeSerial.get() : 0u;
        // The path doubles as the result: an empty text means that no drive with this serial is
        // mounted yet.
        wireless.massStorageText.set (findDriveByVolumeSerial (volumes, volumeSerialText (serial)));
        found = wireless.massStorageText.get().isNotEmpty();
    }

    if (! found && elapsed < massStorageTimeoutMs)
        return;

    if (elapsed >= massStorageTimeoutMs)
        wireless.massStorageState.set (MassStorageState::failed);
    // Both outcomes end with the device re-attached. Finding the drive does not change
    // massStorageState here, while a timeout has set it to failed.
    reattachDevice (deviceId);
    endMassStorageSwitch (timerId);
}

//==============================================================================
void Session::watchDrives()
{
    // Compares the mounted console drives with the last tick and updates the console drive
    // records: drives of connected consoles are taken out, records of vanished drives are freed,
    // and new drives get a record. Pad drives count for the comparison and for matching a console,
    // but get no records.
    juce::Array<juce::File> consoleMarkers, padMarkers;
    consoleVolumes.findConsoleVolumeMarkers (consoleMarkers, padMarkers);

    std::vector<juce::String> consoleList, padList;
    for (const auto& marker : consoleMarkers)
        consoleList.push_back (marker.getFullPathName());
    for (const auto& marker : padMarkers)
        padList.push_back (marker.getFullPathName());

    if (consoleList == consoleDrives && padList == padDrives)
        return;

    // The members keep the complete lists for the next comparison, while the local consoleList
    // shrinks below.
    consoleDrives = consoleList;
    padDrives = padList;

    // A connected console's own drives are not drives of an unconnected console.
    for (auto& record : records)
    {
        if (record.kind != DeviceKind::console)
            continue;

        auto* console = dynamic_cast<SyncTreeDevice*> (record.device.get());
        if (console == nullptr)
            continue;

        juce::Array<juce::File> own;
        juce::File found;
        if (! console->findVolumeForHidDevice (consoleMarkers, padMarkers, found, &own))
        {
            // Tried again in full at the next tick.
            consoleDrives.clear();
            padDrives.clear();
            return;
        }

        // What remains in consoleList afterwards are drives that no connected console claims.
        for (const auto& entry : own)
            consoleList.erase (std::remove (consoleList.begin(), consoleList.end(), entry.getFullPathName()), consoleList.end());
    }

    const auto listed = [&consoleList] (const juce::String& path) {
        return std::find (consoleList.begin(), consoleList.end(), path) != consoleList.end();
    };

    for (auto& record : records)
    {
        if (record.kind != DeviceKind::consoleDrive || listed (record.driveRoot.get()))
            continue;

        const UID uid { record.deviceId, record.kind };
        // The record goes inactive before the announcement but keeps its uid until after it, so a
        // listener can still look it up yet no longer sees it as active.
        record.active.set (false);
        record.driveRoot.set ({});
        deviceListChanged (uid);
        record.deviceId = -1;
        record.kind = 0;
    }

    for (const auto& entry : consoleList)
    {
        const bool held = std::any_of (records.begin(), records.end(), [&entry] (const DeviceState& r) {
            return r.kind == DeviceKind::consoleDrive && r.driveRoot.get() == entry;
        });
        if (held)
            continue;

        auto* record = findRecord (UID {});
        if (record == nullptr)
            return;

        // A drive has no HID id, so the slot's index serves instead: slot 3 gives the uid (3, 2).
        // No two drive records can share one, as each has its own slot.
        record->deviceId = static_cast<std::int32_t> (record - records.data());
        record->kind = DeviceKind::consoleDrive;
        record->active.set (true);
        record->driveRoot.set (entry);
        deviceListChanged (UID { record->deviceId, record->kind });
    }
}
