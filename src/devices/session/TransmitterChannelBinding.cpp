/*
 * Joins a transmitter object to its channel record through one table of field pairs, which the
 * constructor builds and every bind and unbind reuses. Three listeners on the record stand in that
 * table as well: a change of recording mode, button mode or command-6 value runs the comparison
 * with the transmitter and updates the shared list of channels that differ from it. For some
 * products the two modes also pull each other along, so one change can pass through both mode
 * listeners. The product id held in the record, not the transmitter's own, decides which of these
 * rules apply.
 */
#include "TransmitterChannelBinding.h"

#include "DeviceBindings.h"

#include <algorithm>

namespace
{
using Clear = DeviceBindingSet::Clear;
using Channel = WirelessTxThruDevice;

// Transmitters whose button mode is not part of the comparison; the record's is handed on at once.
bool buttonModeFollowsRecord (std::uint16_t productId)
{
    // For these ids a differing button mode never puts a channel on the list: with product 86, a
    // record at 1 and a transmitter at 0 still count as equal if the recording mode and command-6
    // value match.
    return productId == 86 || productId == 95 || productId == 99;
}

// Transmitters whose recording mode 3 and button mode 3 go together.
bool couplesRecordingAndButtonMode (std::uint16_t productId)
{
    return productId == 30 || productId == 41 || productId == 45;
}

constexpr WirelessDevice::RecordingModeType recordingMode3 { 3 };
constexpr WirelessDevice::ButtonModeType buttonMode3 { 3 };
} // namespace

// Both macros return a reference, so the binding works on the property itself and not on a copy.
// The argument may be qualified, as in WirelessLavGain::value, which picks one base class's member
// where several bases have a member called value.
#define ON_DEVICE(member) [] (Channel& d) -> auto& { return d.member; }
#define ON_RECORD(member) [] (DeviceState& r) -> auto& { return r.member; }

TransmitterChannelBinding::TransmitterChannelBinding (LocalProperty<std::vector<UID>>& outOfSyncTransmitters)
    : outOfSync (outOfSyncTransmitters), set (Clear::changed)
{
    set.step ([] (Channel& d, DeviceState& r) { refreshTransmitterRecord (r, d); }, {})
        .oneWay (ON_DEVICE (batteryLevel), ON_RECORD (wireless.batteryLevel))
        .both (ON_DEVICE (command1Value), ON_RECORD (wireless.dateTime))
        .both (ON_DEVICE (name), ON_RECORD (name))
        .both (ON_DEVICE (WirelessLavGain::value), ON_RECORD (wireless.lavGain))
        .both (ON_DEVICE (transmitterProductId), ON_RECORD (wireless.productId))
        .both (ON_DEVICE (WirelessGainAssist::mode), ON_RECORD (wireless.gainAssistMode))
        .both (ON_DEVICE (WirelessGainAssist::level), ON_RECORD (wireless.gainAssistLevel))
        .both (ON_DEVICE (WirelessLEDsBrightness::value), ON_RECORD (wireless.ledsBrightness))
        .both (ON_DEVICE (WirelessTimeoutEnabled::value), ON_RECORD (wireless.timeoutEnabled))
        .both (ON_DEVICE (WirelessQuibrelLockMute::value), ON_RECORD (wireless.lockMute))
        .both (ON_DEVICE (noiseReductionMode), ON_RECORD (wireless.noiseReduction), Clear::both)
        .step ([this] (Channel& d, DeviceState& r) {
                  // The listeners hold the record and the transmitter by reference, so both must
                  // stay alive until these signals are cleared. The connections are not kept here;
                  // clearing the record's changed signals is what ends them.
                  r.wireless.recordingMode.changed.connect ([this, &r, &d] (WirelessDevice::RecordingModeType mode) {
                      coupleRecModeToButtonMode (r, d, mode);
                  });
                  r.wireless.buttonMode.changed.connect ([this, &r, &d] (WirelessDevice::ButtonModeType mode) {
                      coupleButtonModeToRecMode (r, d, mode);
                  });
                  // This value has no partner to pull along, so its listener only compares and
                  // enforces.
                  r.wireless.txCmd6Value.changed.connect ([this, &r, &d] (unsigned char) {
                      updateOutOfSyncTransmitters (r, d);
                      DeviceBindings::enforceRecordingOn (r);
                  });
              },
               {})
        // Never written to the transmitter from the record.
        .oneWay (ON_DEVICE (WirelessRecMode::value), ON_RECORD (wireless.recordingMode))
        .oneWay (ON_DEVICE (WirelessButtonMode::value), ON_RECORD (wireless.buttonMode))
        .oneWay (ON_DEVICE (command6Value), ON_RECORD (wireless.txCmd6Value))
        .both (ON_DEVICE (WirelessHpf::value), ON_RECORD (highPass));
}

void TransmitterChannelBinding::bind (WirelessTxThruDevice& transmitter, DeviceState& record) const
{
    set.bindTyped (transmitter, record);
}

void TransmitterChannelBinding::unbind (WirelessTxThruDevice& transmitter, DeviceState& record) const
{
    set.unbindTyped (transmitter, record);
    // Reaches further than the table: the record's active flag and the two mass-storage fields
    // have no pair in the set, yet their listeners must go too.
    clearRecordSignals (record);
}

void TransmitterChannelBinding::clearRecordSignals (DeviceState& record)
{
    auto& w = record.wireless;
    // Noise reduction is bound with Clear::both in the constructor, so it is cleared the same way
    // here, apart from the other fields.
    DeviceBindingSet::clear (w.noiseReduction, Clear::both);

    // The fold over the comma operator clears the fields one after another, in the order they are
    // passed.
    const auto changedOnly = [] (auto&... fields) { (DeviceBindingSet::clear (fields, Clear::changed), ...); };
    changedOnly (record.name, record.active, w.batteryLevel, w.dateTime, w.txCmd6Value, w.ledsBrightness, w.lavGain,
                 w.massStorageState, w.massStorageText, w.productId, w.gainAssistMode, w.gainAssistLevel, w.buttonMode,
                 w.recordingMode, w.timeoutEnabled, w.lockMute, record.highPass);
}

void TransmitterChannelBinding::refreshTransmitterRecord (DeviceState& record, WirelessTxThruDevice& transmitter)
{
    auto& w = record.wireless;
    record.name.set (transmitter.name.get());
    w.batteryLevel.set (transmitter.batteryLevel.get());
    w.dateTime.set (transmitter.command1Value.get());
    w.txCmd6Value.set (transmitter.command6Value.get());
    w.ledsBrightness.set (transmitter.WirelessLEDsBrightness::value.get());
    w.lavGain.set (transmitter.WirelessLavGain::value.get());
    // Set ahead of the two modes, because the listeners on those read the record's product id to
    // choose the comparison and the coupling.
    w.productId.set (transmitter.transmitterProductId.get());
    w.gainAssistMode.set (transmitter.WirelessGainAssist::mode.get());
    w.buttonMode.set (transmitter.WirelessButtonMode::value.get());
    w.recordingMode.set (transmitter.WirelessRecMode::value.get());
    w.lockMute.set (transmitter.WirelessQuibrelLockMute::value.get());
}

bool TransmitterChannelBinding::isTransmitterRecordInSync (const DeviceState& record, WirelessTxThruDevice& transmitter)
{
    const auto& w = record.wireless;
    if (w.recordingMode.get() != transmitter.WirelessRecMode::value.get())
        return false;
    if (! buttonModeFollowsRecord (w.productId.get()) && w.buttonMode.get() != transmitter.WirelessButtonMode::value.get())
        return false;
    return transmitter.command6Value.get() == w.txCmd6Value.get();
}

void TransmitterChannelBinding::updateOutOfSyncTransmitters (DeviceState& record, WirelessTxThruDevice& transmitter) const
{
    auto& w = record.wireless;
    // Comes before the hold check, so the button mode reaches the transmitter even while its
    // status is held.
    if (buttonModeFollowsRecord (w.productId.get()) && transmitter.WirelessButtonMode::value.get() != w.buttonMode.get())
        transmitter.WirelessButtonMode::value.set (w.buttonMode.get());

    // During a hold the list stays as it is, whether or not the channel is on it.
    if (transmitter.statusHold.get())
        return;

    // The change is made on a copy and stored as a whole at the end. A uid is added only when the
    // search did not find it, so this method never lists a channel twice.
    auto list = outOfSync.get();
    const UID uid { record.deviceId, record.kind };
    const bool inSync = isTransmitterRecordInSync (record, transmitter);
    const auto listed = std::find (list.begin(), list.end(), uid);

    if (listed != list.end())
    {
        if (inSync)
            list.erase (listed);
    }
    else if (! inSync)
    {
        list.push_back (uid);
    }

    outOfSync.set (list);
}

void TransmitterChannelBinding::coupleRecModeToButtonMode (DeviceState& record, WirelessTxThruDevice& transmitter,
                                                           WirelessDevice::RecordingModeType mode) const
{
    // Runs before the coupling. If the coupling then changes the other mode, that mode's listener
    // compares again, so the list ends up reflecting both values.
    updateOutOfSyncTransmitters (record, transmitter);
    DeviceBindings::enforceRecordingOn (record);

    auto& w = record.wireless;
    if (! couplesRecordingAndButtonMode (w.productId.get()))
        return;

    // For product 30, recording mode 3 brings button mode 3 with it. Going from 3 to 1 while the
    // button mode is 3 sets the button mode to 0; its listener then finds recording mode 1, not 3,
    // and leaves it alone, so the pair settles. Any other button mode is kept.
    if (mode == recordingMode3)
        w.buttonMode.set (buttonMode3);
    else if (w.buttonMode.get() == buttonMode3)
        w.buttonMode.set (WirelessDevice::ButtonModeType { 0 });
}

void TransmitterChannelBinding::coupleButtonModeToRecMode (DeviceState& record, WirelessTxThruDevice& transmitter,
                                                           WirelessDevice::ButtonModeType mode) const
{
    updateOutOfSyncTransmitters (record, transmitter);
    DeviceBindings::enforceRecordingOn (record);

    auto& w = record.wireless;
    if (! couplesRecordingAndButtonMode (w.productId.get()))
        return;

    // The mirror image of coupleRecModeToButtonMode: button mode 3 brings recording mode 3, and
    // leaving it resets the recording mode to 0 only if that was still 3. The two methods must
    // keep the same pairing, or each would undo the other's change.
    if (mode == buttonMode3)
        w.recordingMode.set (recordingMode3);
    else if (w.recordingMode.get() == recordingMode3)
        w.recordingMode.set (WirelessDevice::RecordingModeType { 0 });
}
