/*
 * Holds, per device class, a table pairing device fields with fields of the DeviceState record:
 * which side leads, which requests are forwarded and which record signals are cleared. Accessor
 * lambdas name the two ends, and the bind and add templates turn whole sub-structures into
 * entries. The wireless families mostly start from common sets that they include and extend. The
 * tables are function-local statics, built on first use and returned by reference, so they hold
 * accessors and no device's values. forKind picks a table by number; the two endpoint sets are
 * fetched on their own. Entry order counts where two entries touch the same record field.
 */
#include "DeviceBindings.h"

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

// A field of the device object, and a field of the record, as the tables below name them.
#define ON_DEVICE(member) [] (auto& d) -> auto& { return d.member; }
// Both accessors spell out a reference result, since a lambda's plain deduced result would be a
// copy of the field. The device side is generic, so one spelling serves different device classes;
// the record side is fixed to DeviceState. The argument is pasted after a dot, so it may be a path
// such as wireless.dateTime or a qualified name such as WirelessBackLight::value, which says which
// base's `value` is meant.
#define ON_RECORD(member) [] (DeviceState& r) -> auto& { return r.member; }

namespace
{
using Clear = DeviceBindingSet::Clear;

/** A member of the structure that group names. */
template <typename Group, typename Member>
auto in (Group group, Member member)
{
    // Accessors can be chained: `in (in (device, &C::highPass), &H::on)` leads from the owner to
    // its highPass and from there to `on`. Group and member are captured by value, so the result
    // outlives the binder that made it and can be kept in a static set. The group has to return a
    // reference; a temporary would not bind to the `auto&` result and the code would not compile.
    return [group, member] (auto& owner) -> auto& { return group (owner).*member; };
}

//==============================================================================
// Structure binders: a whole sub-record, member by member.

template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindProcessing (BindingSet<Device>& set, DeviceGroup device, RecordGroup record)
{
    using P = OstrelFxSettings;
    // The four copies stand before the first two-way entry, so the record has the device's whole
    // parameter set before a change of one parameter starts to travel. Reset is a request without
    // a value to mirror, so it is forwarded instead, from the record to the device, with the
    // connection held in the record's group.
    set.copy (in (device, &P::compressor), in (record, &P::compressor))
        .copy (in (device, &P::noiseGate), in (record, &P::noiseGate))
        .copy (in (device, &P::veylaExciter), in (record, &P::veylaExciter))
        .copy (in (device, &P::dunmor), in (record, &P::dunmor))
        .both (in (device, &P::compressor), in (record, &P::compressor))
        .both (in (device, &P::noiseGate), in (record, &P::noiseGate))
        .both (in (device, &P::veylaExciter), in (record, &P::veylaExciter))
        .both (in (device, &P::dunmor), in (record, &P::dunmor))
        .forward (in (record, &P::reset), in (device, &P::reset), in (record, &P::connection));
}

/** The processing binder the other way round: the device's group takes the record's parameters, and
    the device's reset reaches the record's (the connection held by the device's group). */
template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindProcessingRecordFirst (BindingSet<Device>& set, DeviceGroup device, RecordGroup record)
{
    using P = OstrelFxSettings;
    // This step does by hand what the copies do in bindProcessing, but from the record to the
    // device. A new parameter in OstrelFxSettings needs a line here as well as a recordFirst entry
    // below; with the entry alone it would be missing from this first transfer.
    set.step ([device, record] (Device& d, DeviceState& r) {
           auto& own = device (d);
           // `kept` must be a reference like `own`: the record's group holds signals and a
           // connection, and it is the live parameters that are to be read here.
           auto& kept = record (r);
           own.compressor.set (kept.compressor.get());
           own.noiseGate.set (kept.noiseGate.get());
           own.veylaExciter.set (kept.veylaExciter.get());
           own.dunmor.set (kept.dunmor.get());
       },
              {})
        .recordFirst (in (device, &P::compressor), in (record, &P::compressor))
        .recordFirst (in (device, &P::noiseGate), in (record, &P::noiseGate))
        .recordFirst (in (device, &P::veylaExciter), in (record, &P::veylaExciter))
        .recordFirst (in (device, &P::dunmor), in (record, &P::dunmor))
        .step ([device, record] (Device& d, DeviceState& r) {
                  // Source and target are swapped against bindProcessing: the device's reset is
                  // the source and the record's the target, and the handle lies in the device's
                  // group. The step's second function puts an empty connection into the handle
                  // that the first one filled.
                  forwardRequest (device (d).reset, record (r).reset, device (d).connection);
              },
               [device] (Device& d, DeviceState&) { device (d).connection = sigslot::connection(); });
}

// The flag chooses which side leads for the five values together. The console's channels pass
// true, so the record's levels lead; ZelbinUsb and Ombril pass false and get plain two-way
// entries. Unlike bindProcessing, no copies are added beforehand.
template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindEnhancers (BindingSet<Device>& set, DeviceGroup device, RecordGroup record, bool recordFirst)
{
    using E = DepthSparklePunchInfo;
    // A generic lambda, so that it accepts pointers to members of different types. It captures by
    // reference, which is fine because it is used just within this call; what goes into the set
    // are the accessors from `in`, and those hold their own copies of device, record and member.
    const auto pair = [&] (auto member) {
        if (recordFirst)
            set.recordFirst (in (device, member), in (record, member));
        else
            set.both (in (device, member), in (record, member));
    };
    pair (&E::depth);
    pair (&E::sparkle);
    pair (&E::punch);
    pair (&E::advancedProcessing);
    pair (&E::bypassProcessing);
}

// Copies of both values come before the two-way entries, as in bindProcessing, so the on/off state
// and the level are in the record together before either is bound.
template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindLevel (BindingSet<Device>& set, DeviceGroup device, RecordGroup record)
{
    set.copy (in (device, &LevelSetting::enabled), in (record, &LevelSetting::enabled))
        .copy (in (device, &LevelSetting::level), in (record, &LevelSetting::level))
        .both (in (device, &LevelSetting::enabled), in (record, &LevelSetting::enabled))
        .both (in (device, &LevelSetting::level), in (record, &LevelSetting::level));
}

// Both sides use the same Eq type, so one member pointer names the field on the device and in the
// record. The thirteen entries are the main switch and then four per band: on, frequency, gain and
// Q. A mismatched pair of the same type, such as lowGain with midGain, would still compile, so
// keep the two names on a line equal.
template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindEq (BindingSet<Device>& set, DeviceGroup device, RecordGroup record)
{
    using Q = ConsoleChannelSettings::Eq;
    set.both (in (device, &Q::on), in (record, &Q::on))
        .both (in (device, &Q::lowOn), in (record, &Q::lowOn))
        .both (in (device, &Q::lowFrequency), in (record, &Q::lowFrequency))
        .both (in (device, &Q::lowGain), in (record, &Q::lowGain))
        .both (in (device, &Q::lowQ), in (record, &Q::lowQ))
        .both (in (device, &Q::midOn), in (record, &Q::midOn))
        .both (in (device, &Q::midFrequency), in (record, &Q::midFrequency))
        .both (in (device, &Q::midGain), in (record, &Q::midGain))
        .both (in (device, &Q::midQ), in (record, &Q::midQ))
        .both (in (device, &Q::highOn), in (record, &Q::highOn))
        .both (in (device, &Q::highFrequency), in (record, &Q::highFrequency))
        .both (in (device, &Q::highGain), in (record, &Q::highGain))
        .both (in (device, &Q::highQ), in (record, &Q::highQ));
}

// Seven two-way entries over a type shared by both sides. There are no copies in front and no
// record-first variant, so the channels of the console and its hosted channel get the same
// treatment here even though their processing is bound differently.
template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindDeesser (BindingSet<Device>& set, DeviceGroup device, RecordGroup record)
{
    using S = ConsoleChannelSettings::Deesser;
    set.both (in (device, &S::on), in (record, &S::on))
        .both (in (device, &S::threshold), in (record, &S::threshold))
        .both (in (device, &S::ratio), in (record, &S::ratio))
        .both (in (device, &S::attack), in (record, &S::attack))
        .both (in (device, &S::release), in (record, &S::release))
        .both (in (device, &S::gain), in (record, &S::gain))
        .both (in (device, &S::frequency), in (record, &S::frequency));
}

// The pan position and the left and right values are bound as separate fields; nothing here works
// one out from another.
template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindPan (BindingSet<Device>& set, DeviceGroup device, RecordGroup record)
{
    using N = ConsoleChannelSettings::Pan;
    set.both (in (device, &N::on), in (record, &N::on))
        .both (in (device, &N::pan), in (record, &N::pan))
        .both (in (device, &N::left), in (record, &N::left))
        .both (in (device, &N::right), in (record, &N::right));
}

// The one binder whose two sides have different types: the fields live in CommsInputDevice on the
// device side and in InputEndpointState on the record side, so each line needs two member
// pointers. Level, limits and step are separate entries and can therefore change one after the
// other.
template <typename Device, typename DeviceGroup, typename RecordGroup>
void bindEndpoint (BindingSet<Device>& set, DeviceGroup device, RecordGroup record)
{
    set.both (in (device, &CommsInputDevice::level), in (record, &InputEndpointState::level))
        .both (in (device, &CommsInputDevice::minLevel), in (record, &InputEndpointState::minLevel))
        .both (in (device, &CommsInputDevice::maxLevel), in (record, &InputEndpointState::maxLevel))
        .both (in (device, &CommsInputDevice::levelStep), in (record, &InputEndpointState::levelStep))
        .both (in (device, &CommsInputDevice::available), in (record, &InputEndpointState::available));
}

//==============================================================================
// Wireless families: every record signal of a bound field is cleared whole.

const BindingSet<WirelessDevice>& wirelessCommon()
{
    // The lambda is called on the spot and its result initialises the static, so the table is
    // built once, on the first call, and later calls return the same object. The language makes
    // that first initialisation safe against concurrent callers. The other sets below use the same
    // pattern.
    static const auto set = [] {
        BindingSet<WirelessDevice> s (Clear::both);
        // The battery level is the one entry here that goes one way; the other three are two-way.
        // Names differ on the two sides: the device's command1Value is kept as wireless.dateTime,
        // and the name is a field of the record itself, outside `wireless`.
        s.oneWay (ON_DEVICE (batteryLevel), ON_RECORD (wireless.batteryLevel))
            .both (ON_DEVICE (command1Value), ON_RECORD (wireless.dateTime))
            .both (ON_DEVICE (name), ON_RECORD (name))
            .both (ON_DEVICE (modeFlag), ON_RECORD (wireless.modeFlag));
        return s;
    }();
    return set;
}

const BindingSet<WirelessTxDevice>& transmitterCommon()
{
    static const auto set = [] {
        BindingSet<WirelessTxDevice> s (Clear::both);
        // Including the common set first puts the battery, date, name and mode-flag entries ahead
        // of the transmitter's own. command6Value goes to txCmd6Value here and to rxCmd6Value in
        // the receiver set, so the two roles do not share a record field and the recording rule
        // touches the transmitter's value alone.
        s.include (wirelessCommon())
            .both (ON_DEVICE (command6Value), ON_RECORD (wireless.txCmd6Value))
            .both (ON_DEVICE (identify), ON_RECORD (wireless.identify))
            // The session's mass-storage listener goes with the set.
            .clears (ON_RECORD (wireless.massStorageState), Clear::both)
            .clears (ON_RECORD (wireless.massStorageText), Clear::both);
        return s;
    }();
    return set;
}

const BindingSet<WirelessRxDevice>& receiverCommon()
{
    static const auto set = [] {
        BindingSet<WirelessRxDevice> s (Clear::both);
        // Three gains and the output gain mode are bound one by one. A receiver class that has a
        // coarseGain of its own needs a further entry, as nolvarRx shows, because this set sees
        // the device as a plain WirelessRxDevice.
        s.include (wirelessCommon())
            .both (ON_DEVICE (outputGainMode), ON_RECORD (wireless.outputGainMode))
            .both (ON_DEVICE (coarseGain), ON_RECORD (wireless.coarseGain))
            .both (ON_DEVICE (fineGain), ON_RECORD (wireless.fineGain))
            .both (ON_DEVICE (presetGain), ON_RECORD (wireless.presetGain))
            .both (ON_DEVICE (command6Value), ON_RECORD (wireless.rxCmd6Value));
        return s;
    }();
    return set;
}

/** The recording mode of a transmitter with a recording-mode block, and the listener that keeps
    recording modes 1 and 3 at command-6 value 1. */
template <typename Device>
void addRecordingMode (BindingSet<Device>& set)
{
    // The listeners are connected before the recording mode is bound, so a mode that arrives with
    // the binding already passes through the rule. They hold the record by reference, so it must
    // stay at its address while they are connected. Their connections are not kept; they go when
    // the signals are cleared, which the set's Clear::both does for recordingMode and the explicit
    // entry at the end does for txCmd6Value.
    set.step ([] (Device&, DeviceState& r) {
           r.wireless.recordingMode.changed.connect ([&r] (const auto&) { DeviceBindings::enforceRecordingOn (r); });
           r.wireless.txCmd6Value.changed.connect ([&r] (const auto&) { DeviceBindings::enforceRecordingOn (r); });
       },
              {})
        .both (ON_DEVICE (WirelessRecMode::value), ON_RECORD (wireless.recordingMode))
        .clears (ON_RECORD (wireless.txCmd6Value), Clear::both);
}

template <typename Device>
void addGainAssist (BindingSet<Device>& set)
{
    // Mode and level both sit in the WirelessGainAssist part of the device, so this helper
    // compiles just for device classes that have that part.
    set.both (ON_DEVICE (WirelessGainAssist::mode), ON_RECORD (wireless.gainAssistMode))
        .both (ON_DEVICE (WirelessGainAssist::level), ON_RECORD (wireless.gainAssistLevel));
}

template <typename Device>
void addHighPass (BindingSet<Device>& set)
{
    // The clear mode is given explicitly because the wireless sets default to Clear::both. For
    // highPass the narrower Clear::changed applies there too, an exception to the rule for those
    // families. In the USB sets it equals the default and changes nothing.
    set.both (ON_DEVICE (highPass), ON_RECORD (highPass), Clear::changed);
}

const BindingSet<Penrik2Rx>& penrik2Rx()
{
    static const auto set = [] {
        BindingSet<Penrik2Rx> s (Clear::both);
        // Button mode, backlight and safety channel each live in a part of the device whose field
        // is called `value`, so the qualified names are what tells the three apart.
        s.include (receiverCommon())
            .both (ON_DEVICE (WirelessButtonMode::value), ON_RECORD (wireless.buttonMode))
            .both (ON_DEVICE (WirelessBackLight::value), ON_RECORD (wireless.backlight))
            .both (ON_DEVICE (WirelessSafetyChannel::value), ON_RECORD (wireless.safetyChannel));
        return s;
    }();
    return set;
}

const BindingSet<Penrik2Tx>& penrik2Tx()
{
    static const auto set = [] {
        BindingSet<Penrik2Tx> s (Clear::both);
        s.include (transmitterCommon());
        // Placed after the common set, which already binds command 6. When recording mode 3
        // arrives, the listener sets txCmd6Value to 1, and that write then has a binding to carry
        // it on to the device.
        addRecordingMode (s);
        s.both (ON_DEVICE (WirelessButtonMode::value), ON_RECORD (wireless.buttonMode))
            .both (ON_DEVICE (WirelessLavGain::value), ON_RECORD (wireless.lavGain))
            .both (ON_DEVICE (WirelessLEDsBrightness::value), ON_RECORD (wireless.ledsBrightness));
        return s;
    }();
    return set;
}

const BindingSet<BetrinRx>& betrinRx()
{
    static const auto set = [] {
        BindingSet<BetrinRx> s (Clear::both);
        s.include (receiverCommon());
        addGainAssist (s);
        // Some record fields carry the family's name: command18Value is kept as betrinCmd18Value,
        // and the device's dualChannel as betrinPairedFlag. Search for both names when tracing
        // either value.
        s.both (ON_DEVICE (WirelessLEDsBrightness::value), ON_RECORD (wireless.ledsBrightness))
            .both (ON_DEVICE (WirelessPairing::tx1Pairing), ON_RECORD (wireless.tx1Pairing))
            .both (ON_DEVICE (WirelessPairing::tx2Pairing), ON_RECORD (wireless.tx2Pairing))
            .both (ON_DEVICE (command18Value), ON_RECORD (wireless.betrinCmd18Value))
            .both (ON_DEVICE (dualChannel), ON_RECORD (wireless.betrinPairedFlag));
        return s;
    }();
    return set;
}

const BindingSet<BetrinTx>& betrinTx()
{
    static const auto set = [] {
        BindingSet<BetrinTx> s (Clear::both);
        // No recording-mode block is added for this transmitter, so command 6 is mirrored as it
        // comes and is not held at 1.
        s.include (transmitterCommon());
        addGainAssist (s);
        s.both (ON_DEVICE (WirelessLEDsBrightness::value), ON_RECORD (wireless.ledsBrightness));
        return s;
    }();
    return set;
}

// Kinds 8 and 11 alike: both get the high-pass binding.
const BindingSet<KestalRx>& kestalRx()
{
    static const auto set = [] {
        BindingSet<KestalRx> s (Clear::both);
        // The two pairing fields are the same record fields that the Betrin and Nolvar receivers
        // use, so code that reads them from the record need not know which family is connected.
        s.include (receiverCommon())
            .both (ON_DEVICE (WirelessPairing::tx1Pairing), ON_RECORD (wireless.tx1Pairing))
            .both (ON_DEVICE (WirelessPairing::tx2Pairing), ON_RECORD (wireless.tx2Pairing))
            .both (ON_DEVICE (WirelessBackLight::value), ON_RECORD (wireless.backlight));
        addGainAssist (s);
        // The charge-case fields are shared with the Kestal transmitter's set. zeroFrameRequested
        // at the end of the chain is a request and not a value: it is forwarded from the record to
        // the device, and its connection is held in the record.
        s.both (ON_DEVICE (WirelessChargeCase::present), ON_RECORD (wireless.chargeCasePresent))
            .both (ON_DEVICE (WirelessChargeCase::serial), ON_RECORD (wireless.chargeCaseSerial))
            .both (ON_DEVICE (buttonMode), ON_RECORD (wireless.buttonMode))
            .both (ON_DEVICE (routing), ON_RECORD (wireless.routing))
            .both (ON_DEVICE (levelMode4), ON_RECORD (wireless.levelMode4))
            .both (ON_DEVICE (levelMode3), ON_RECORD (wireless.levelMode3))
            .both (ON_DEVICE (command39Enabled), ON_RECORD (wireless.command39Enabled))
            .both (ON_DEVICE (frameRate), ON_RECORD (wireless.frameRate))
            .both (ON_DEVICE (frameFlag), ON_RECORD (wireless.frameFlag))
            .both (ON_DEVICE (frameValue), ON_RECORD (wireless.frameValue))
            .both (ON_DEVICE (command39Value), ON_RECORD (wireless.command39Value))
            .both (ON_DEVICE (command36Flag), ON_RECORD (wireless.command36Flag))
            .forward (ON_RECORD (wireless.zeroFrameRequested), ON_DEVICE (zeroFrameRequested),
                      ON_RECORD (wireless.zeroFrameConnection));
        // The high-pass goes through the helper and not through a plain `both`, which would take
        // over this set's Clear::both.
        addHighPass (s);
        return s;
    }();
    return set;
}

const BindingSet<KestalTx>& kestalTx()
{
    static const auto set = [] {
        BindingSet<KestalTx> s (Clear::both);
        s.include (transmitterCommon());
        addGainAssist (s);
        s.both (ON_DEVICE (WirelessLEDsBrightness::value), ON_RECORD (wireless.ledsBrightness));
        // Adds the rule for modes 1 and 3 after the common set has bound command 6, the same order
        // as in penrik2Tx.
        addRecordingMode (s);
        // buttonMode and timeoutEnabled are direct members of this device, while the charge case
        // and the dropout switch come from shared parts. In the record they all lie side by side
        // in `wireless`.
        s.both (ON_DEVICE (WirelessChargeCase::present), ON_RECORD (wireless.chargeCasePresent))
            .both (ON_DEVICE (WirelessChargeCase::serial), ON_RECORD (wireless.chargeCaseSerial))
            .both (ON_DEVICE (WirelessDropoutEnabled::value), ON_RECORD (wireless.dropoutEnabled))
            .both (ON_DEVICE (buttonMode), ON_RECORD (wireless.buttonMode))
            .both (ON_DEVICE (timeoutEnabled), ON_RECORD (wireless.timeoutEnabled));
        addHighPass (s);
        return s;
    }();
    return set;
}

const BindingSet<Quibrel>& quibrel()
{
    static const auto set = [] {
        BindingSet<Quibrel> s (Clear::both);
        // Built like the Kestal transmitter: common set, gain assist, brightness, recording rule,
        // then the device's own fields. There is no charge case here; the lock-mute flag and three
        // separate code-11 bytes come in addition.
        s.include (transmitterCommon());
        addGainAssist (s);
        s.both (ON_DEVICE (WirelessLEDsBrightness::value), ON_RECORD (wireless.ledsBrightness));
        addRecordingMode (s);
        s.both (ON_DEVICE (WirelessDropoutEnabled::value), ON_RECORD (wireless.dropoutEnabled))
            .both (ON_DEVICE (buttonMode), ON_RECORD (wireless.buttonMode))
            .both (ON_DEVICE (timeoutEnabled), ON_RECORD (wireless.timeoutEnabled))
            .both (ON_DEVICE (lockMute), ON_RECORD (wireless.lockMute))
            .both (ON_DEVICE (code11Byte0), ON_RECORD (wireless.code11Byte0))
            .both (ON_DEVICE (code11Byte1), ON_RECORD (wireless.code11Byte1))
            .both (ON_DEVICE (code11Byte2), ON_RECORD (wireless.code11Byte2));
        // Last in the chain and again with its own clear mode, so highPass keeps the narrower
        // clearing in a set that otherwise clears both.
        addHighPass (s);
        return s;
    }();
    return set;
}

// The record's coarse gain is bound twice: last to the receiver's own, whose value it keeps.
const BindingSet<NolvarRx>& nolvarRx()
{
    static const auto set = [] {
        BindingSet<NolvarRx> s (Clear::both);
        // The included set sees the device as a WirelessRxDevice and so binds that class's
        // coarseGain; the entry further down names coarseGain on NolvarRx itself. Both lead to
        // wireless.coarseGain, and as the later entry has the last word, moving it in front of the
        // include would change which value the record ends up with.
        s.include (receiverCommon())
            .both (ON_DEVICE (NolvarPairing::tx1Pairing), ON_RECORD (wireless.tx1Pairing))
            .both (ON_DEVICE (NolvarPairing::tx2Pairing), ON_RECORD (wireless.tx2Pairing))
            .both (ON_DEVICE (WirelessLEDsBrightness::value), ON_RECORD (wireless.ledsBrightness))
            .both (ON_DEVICE (routing), ON_RECORD (wireless.routing))
            .both (ON_DEVICE (coarseGain), ON_RECORD (wireless.coarseGain))
            .both (ON_DEVICE (secondCoarseGain), ON_RECORD (wireless.coarseGain2));
        return s;
    }();
    return set;
}

// The Nolvar transmitter reads nothing back, so nothing of it is mirrored; only the session's
// mass-storage listener is hung on its record.
const BindingSet<NolvarTx>& nolvarTx()
{
    static const auto set = [] {
        BindingSet<NolvarTx> s (Clear::both);
        // The set has no bound field, so its default clear mode has nothing to act on and this
        // signal has to be named. forKind returns the set and not null for this kind, which is
        // what lets the clearing happen.
        s.clears (ON_RECORD (wireless.massStorageState), Clear::both);
        return s;
    }();
    return set;
}

const BindingSet<JastelIIRx>& jastelIIRx()
{
    static const auto set = [] {
        BindingSet<JastelIIRx> s (Clear::both);
        // The receiver set is wrapped without additions, because forKind's result for this kind
        // has to be a set made for JastelIIRx and not for its base class.
        s.include (receiverCommon());
        return s;
    }();
    return set;
}

const BindingSet<JastelIITx>& jastelIITx()
{
    static const auto set = [] {
        BindingSet<JastelIITx> s (Clear::both);
        // Without a recording-mode block or gain assist, this transmitter has the common entries
        // and the two mass-storage clearings.
        s.include (transmitterCommon());
        return s;
    }();
    return set;
}

//==============================================================================
// USB microphones: only the "changed" signals of the bound record fields are cleared.

const BindingSet<Ubrix>& ubrix()
{
    static const auto set = [] {
        BindingSet<Ubrix> s (Clear::changed);
        // The channel mode has no copy in front of it, unlike the level and processing values that
        // follow.
        s.both (ON_DEVICE (channelMode), ON_RECORD (ubrixChannelMode));
        bindLevel (s, ON_DEVICE (levelSetting), ON_RECORD (levelSetting));
        // The second level, processing group and high-pass are complete twins with record fields
        // of their own. An entry added for the first input usually needs its counterpart ending in
        // 2, on both sides.
        bindLevel (s, ON_DEVICE (levelSetting2), ON_RECORD (levelSetting2));
        bindProcessing (s, ON_DEVICE (ostrelFxSettings), ON_RECORD (ostrelFx));
        bindProcessing (s, ON_DEVICE (ostrelFxSettings2), ON_RECORD (ostrelFx2));
        // Written out instead of using addHighPass, because that helper covers highPass but not
        // highPass2. The set's default is Clear::changed, so the clearing is the same as the
        // helper's.
        s.both (ON_DEVICE (highPass), ON_RECORD (highPass)).both (ON_DEVICE (highPass2), ON_RECORD (highPass2));
        return s;
    }();
    return set;
}

/** Level, processing and high-pass, the tail of most microphone sets. */
template <typename Device>
void addLevelProcessingHighPass (BindingSet<Device>& set)
{
    // The order is level, processing, high-pass. The device class must have levelSetting,
    // ostrelFxSettings and highPass under exactly these names, since the accessors are resolved
    // when the template is instantiated.
    bindLevel (set, ON_DEVICE (levelSetting), ON_RECORD (levelSetting));
    bindProcessing (set, ON_DEVICE (ostrelFxSettings), ON_RECORD (ostrelFx));
    addHighPass (set);
}

const BindingSet<Sobrin>& sobrin()
{
    static const auto set = [] {
        BindingSet<Sobrin> s (Clear::changed);
        // The three copies are placed ahead of the three two-way entries, so the switches reach
        // the record as a group before one of them is bound. The other microphone sets with
        // switches repeat this pattern; a new switch needs a line in both halves.
        s.copy (ON_DEVICE (pad), ON_RECORD (sobrin.pad))
            .copy (ON_DEVICE (hfBoost), ON_RECORD (sobrin.hfBoost))
            .copy (ON_DEVICE (param5Switch), ON_RECORD (sobrin.param5Switch))
            .both (ON_DEVICE (pad), ON_RECORD (sobrin.pad))
            .both (ON_DEVICE (hfBoost), ON_RECORD (sobrin.hfBoost))
            .both (ON_DEVICE (param5Switch), ON_RECORD (sobrin.param5Switch));
        addLevelProcessingHighPass (s);
        return s;
    }();
    return set;
}

template <typename Device, typename Switches>
BindingSet<Device> zentriWithMute (Switches switches)
{
    // `switches` leads to the sub-record to be filled, so the same entries serve two models.
    // Device does not appear among the parameters and cannot be deduced, hence the explicit
    // `zentriWithMute<Pettar>` at the call. The set is returned by value and the caller keeps it
    // in its static.
    BindingSet<Device> s (Clear::changed);
    s.copy (ON_DEVICE (inputMute), in (switches, &ZentriMuteSwitches::inputMute))
        .copy (ON_DEVICE (param5Switch), in (switches, &ZentriMuteSwitches::param5Switch))
        .both (ON_DEVICE (inputMute), in (switches, &ZentriMuteSwitches::inputMute))
        .both (ON_DEVICE (param5Switch), in (switches, &ZentriMuteSwitches::param5Switch));
    addLevelProcessingHighPass (s);
    return s;
}

const BindingSet<Pettar>& pettar()
{
    // Device class and record accessor have to be changed together: both sub-records offer the
    // ZentriMuteSwitches members, so the wrong one would still compile.
    static const auto set = zentriWithMute<Pettar> (ON_RECORD (pettar));
    return set;
}

const BindingSet<Hadrel>& hadrel()
{
    static const auto set = zentriWithMute<Hadrel> (ON_RECORD (hadrel));
    return set;
}

const BindingSet<Nimsel>& nimsel()
{
    static const auto set = [] {
        BindingSet<Nimsel> s (Clear::changed);
        // Like the mute variant above in its shape, but with an HF boost in place of the input
        // mute, and therefore not built by zentriWithMute.
        s.copy (ON_DEVICE (hfBoost), ON_RECORD (nimsel.hfBoost))
            .copy (ON_DEVICE (param5Switch), ON_RECORD (nimsel.param5Switch))
            .both (ON_DEVICE (hfBoost), ON_RECORD (nimsel.hfBoost))
            .both (ON_DEVICE (param5Switch), ON_RECORD (nimsel.param5Switch));
        addLevelProcessingHighPass (s);
        return s;
    }();
    return set;
}

const BindingSet<LornicPlus>& lornicPlus()
{
    static const auto set = [] {
        BindingSet<LornicPlus> s (Clear::changed);
        // Besides its two switches this model has a trigger. It carries no state to copy or
        // mirror, so it is forwarded from the record to the device, and its connection is kept in
        // the lornicPlus sub-record.
        s.copy (ON_DEVICE (hfBoost), ON_RECORD (lornicPlus.hfBoost))
            .copy (ON_DEVICE (param5Switch), ON_RECORD (lornicPlus.param5Switch))
            .both (ON_DEVICE (hfBoost), ON_RECORD (lornicPlus.hfBoost))
            .both (ON_DEVICE (param5Switch), ON_RECORD (lornicPlus.param5Switch))
            .forward (ON_RECORD (lornicPlus.param10Trigger), ON_DEVICE (param10Trigger), ON_RECORD (lornicPlus.param10Connection));
        addLevelProcessingHighPass (s);
        return s;
    }();
    return set;
}

const BindingSet<Quarn>& quarn()
{
    static const auto set = [] {
        BindingSet<Quarn> s (Clear::changed);
        // The same three switches as the Sobrin set, kept in a sub-record of their own, so the two
        // models do not overwrite each other's values in one record.
        s.copy (ON_DEVICE (pad), ON_RECORD (quarn.pad))
            .copy (ON_DEVICE (hfBoost), ON_RECORD (quarn.hfBoost))
            .copy (ON_DEVICE (param5Switch), ON_RECORD (quarn.param5Switch))
            .both (ON_DEVICE (pad), ON_RECORD (quarn.pad))
            .both (ON_DEVICE (hfBoost), ON_RECORD (quarn.hfBoost))
            .both (ON_DEVICE (param5Switch), ON_RECORD (quarn.param5Switch));
        addLevelProcessingHighPass (s);
        return s;
    }();
    return set;
}

const BindingSet<LornicMini>& lornicMini()
{
    static const auto set = [] {
        BindingSet<LornicMini> s (Clear::changed);
        // `identify` is treated here as a mirrored switch with copy and two-way entry; for the
        // wireless transmitters it is a two-way entry without a copy and lies in `wireless`.
        s.copy (ON_DEVICE (identify), ON_RECORD (lornicMini.identify))
            .copy (ON_DEVICE (inputMute), ON_RECORD (lornicMini.inputMute))
            .both (ON_DEVICE (identify), ON_RECORD (lornicMini.identify))
            .both (ON_DEVICE (inputMute), ON_RECORD (lornicMini.inputMute));
        addLevelProcessingHighPass (s);
        return s;
    }();
    return set;
}

const BindingSet<ZelbinUsb>& zelbinUsb()
{
    static const auto set = [] {
        BindingSet<ZelbinUsb> s (Clear::changed);
        s.copy (ON_DEVICE (param5Switch), ON_RECORD (zelbin.param5Switch))
            .copy (ON_DEVICE (inputMute), ON_RECORD (zelbin.inputMute))
            .both (ON_DEVICE (param5Switch), ON_RECORD (zelbin.param5Switch))
            .both (ON_DEVICE (inputMute), ON_RECORD (zelbin.inputMute));
        // Processing, high-pass and level are listed singly and in another order than in
        // addLevelProcessingHighPass, though the entries are the same ones.
        bindProcessing (s, ON_DEVICE (ostrelFxSettings), ON_RECORD (ostrelFx));
        addHighPass (s);
        bindLevel (s, ON_DEVICE (levelSetting), ON_RECORD (levelSetting));
        // False selects the plain two-way entries; the console's channels use the same binder with
        // true.
        bindEnhancers (s, ON_DEVICE (enhancers), ON_RECORD (enhancers), false);
        return s;
    }();
    return set;
}

const BindingSet<Ombril>& ombril()
{
    static const auto set = [] {
        BindingSet<Ombril> s (Clear::changed);
        // This set has no level entries, which is why the shared tail is not used. The record's
        // levelSetting is left untouched by a device of this class.
        s.both (ON_DEVICE (param78Flag), ON_RECORD (param78Flag));
        bindProcessing (s, ON_DEVICE (ostrelFxSettings), ON_RECORD (ostrelFx));
        addHighPass (s);
        bindEnhancers (s, ON_DEVICE (enhancers), ON_RECORD (enhancers), false);
        return s;
    }();
    return set;
}

//==============================================================================
// The console: its link state and its mirrored settings. No record signal is cleared: the record's
// console and settings fields keep their listeners across the console's visits.

template <typename Device, typename DeviceChannel, typename RecordChannel>
void bindChannelTail (BindingSet<Device>& set, DeviceChannel device, RecordChannel record)
{
    // The part of a channel that is bound alike for the seven regular channels and the hosted one.
    // Enhancers and processing stay out of it because their direction or order differs between the
    // two.
    bindEq (set, in (device, &ConsoleChannelSettings::eq), in (record, &ConsoleChannelSettings::eq));
    bindDeesser (set, in (device, &ConsoleChannelSettings::deesser), in (record, &ConsoleChannelSettings::deesser));
    bindPan (set, in (device, &ConsoleChannelSettings::pan), in (record, &ConsoleChannelSettings::pan));
}

const BindingSet<Brozel>& brozel()
{
    static const auto set = [] {
        using H = ConsoleChannelSettings::HighPass;
        using C = ConsoleChannelSettings;
        using S = ConsoleSourceSettings;

        // Clear::none is essential for the storage relation: BrozelConsoleState listens to the
        // `changed` signals of transferModeType and volumePath. Clearing those would cut its
        // slots, and storageRoot would no longer follow the console.
        BindingSet<Brozel> s (Clear::none);
        // storageRoot, storageAvailable and padSyncState are left out because the record side
        // writes them. Mode and path arrive one after the other: with mode 2 set and the path
        // still empty the root stays empty and the flag false; once the path is set, the root
        // takes it and the flag turns true.
        s.both (ON_DEVICE (enabled), ON_RECORD (console.syncEnabled))
            .both (ON_DEVICE (synced), ON_RECORD (console.synced))
            .both (ON_DEVICE (transferMode), ON_RECORD (console.transferModeType))
            .both (ON_DEVICE (volumePath), ON_RECORD (console.volumePath))
            .both (ON_DEVICE (outputMultiMode), ON_RECORD (console.outputMultiMode))
            .both (ON_DEVICE (usbHostOnUsb2), ON_RECORD (console.usbHostOnUsb2));

        // txDeviceType uses -1 in the record for no radio transmitter; the entry passes the value
        // through and does not treat it specially. The record's levelSettings array has no entry
        // in this set.
        s.both (ON_DEVICE (presenterMode), ON_RECORD (settings.presenterMode))
            .both (ON_DEVICE (presenterSoftware), ON_RECORD (settings.presenterSoftware))
            .both (ON_DEVICE (emergencyMuteActive), ON_RECORD (settings.emergencyMuteActive))
            .both (ON_DEVICE (txDeviceType), ON_RECORD (settings.txDeviceType))
            .both (ON_DEVICE (txGainAssist), ON_RECORD (settings.txGainAssist))
            .both (ON_DEVICE (txPad), ON_RECORD (settings.txPad));

        // The phase switch is bound for no source.
        for (std::size_t i = 0; i < 7; ++i)
        {
            // The index is captured by value, because the accessor is kept in the static set and
            // runs long after the loop has ended. The bound of 7 equals the size of the record's
            // array, so i = 6 reaches its last element; the hosted source is a separate member and
            // not an eighth element.
            const auto device = [i] (Brozel& d) -> auto& { return d.sources[i]; };
            const auto record = [i] (DeviceState& r) -> auto& { return r.settings.sources[i]; };
            s.both (in (device, &S::level), in (record, &S::level))
                .both (in (device, &S::mixLink), in (record, &S::mixLink))
                .both (in (device, &S::power), in (record, &S::power))
                .both (in (device, &S::microphoneType), in (record, &S::microphoneType))
                .both (in (device, &S::microphoneGain), in (record, &S::microphoneGain))
                .both (in (device, &S::instrumentGain), in (record, &S::instrumentGain))
                .both (in (device, &S::digitalGain), in (record, &S::digitalGain));
        }

        // The user's enhancer levels and processing win over the console's.
        for (std::size_t i = 0; i < 7; ++i)
        {
            // As with the sources, i is copied into the accessor. Elements are matched by
            // position: the console's channels[2] is mirrored in settings.channels[2], so the
            // order of the record's array must not be changed on its own.
            const auto device = [i] (Brozel& d) -> auto& { return d.channels[i]; };
            const auto record = [i] (DeviceState& r) -> auto& { return r.settings.channels[i]; };
            // True makes the record lead for the five enhancer values. With false the entries
            // would be plain two-way ones, as for the USB microphones.
            bindEnhancers (s, in (device, &C::enhancers), in (record, &C::enhancers), true);
            // Besides the parameters this forwards the console channel's reset to the record's
            // channel, with the connection held on the console's side. The seven channels get this
            // forwarding; the hosted channel does not.
            bindProcessingRecordFirst (s, in (device, &C::processing), in (record, &C::processing));
            // Chained accessors: for i = 6, `in (deviceHpf, &H::on)` leads to
            // channels[6].highPass.on. Building the two groups once keeps the five entries below
            // short.
            const auto deviceHpf = in (device, &C::highPass);
            const auto recordHpf = in (record, &C::highPass);
            // The fixed-frequency switches too: the high-pass page's simple mode writes them on
            // the USB input (channel 6), and the bridge carries them for every channel.
            s.both (in (deviceHpf, &H::on), in (recordHpf, &H::on))
                .both (in (deviceHpf, &H::frequency), in (recordHpf, &H::frequency))
                .both (in (deviceHpf, &H::slope), in (recordHpf, &H::slope))
                .both (in (deviceHpf, &H::lowerOn), in (recordHpf, &H::lowerOn))
                .both (in (deviceHpf, &H::higherOn), in (recordHpf, &H::higherOn));
            // Adds equaliser, de-esser and pan for this channel, as plain two-way entries and so
            // without the record's precedence that the enhancers and processing have.
            bindChannelTail (s, device, record);
        }

        // The hosted source: its auxiliary value and digital gain only.
        s.both (ON_DEVICE (hostedSource.usbHostOnUsb2), ON_RECORD (settings.source8.usbHostOnUsb2))
            .both (ON_DEVICE (hostedSource.digitalGain), ON_RECORD (settings.source8.digitalGain));

        // The hosted channel: its processing device first and without the reset, then the enhancers
        // record-first, last.
        {
            // The hosted channel is a single member on both sides, so these accessors capture
            // nothing. Names differ: the console's hostedChannel is the record's channel8.
            const auto device = [] (Brozel& d) -> auto& { return d.hostedChannel; };
            const auto record = [] (DeviceState& r) -> auto& { return r.settings.channel8; };
            const auto deviceFx = in (device, &C::processing);
            const auto recordFx = in (record, &C::processing);
            // The entries are written out because neither processing binder fits: both also
            // forward the reset, and one puts the record first while the other copies beforehand.
            s.both (in (deviceFx, &OstrelFxSettings::noiseGate), in (recordFx, &OstrelFxSettings::noiseGate))
                .both (in (deviceFx, &OstrelFxSettings::compressor), in (recordFx, &OstrelFxSettings::compressor))
                .both (in (deviceFx, &OstrelFxSettings::veylaExciter), in (recordFx, &OstrelFxSettings::veylaExciter))
                .both (in (deviceFx, &OstrelFxSettings::dunmor), in (recordFx, &OstrelFxSettings::dunmor));
            // The same five high-pass fields as in the loop above; a field added there is needed
            // here too if the hosted channel is to have it.
            const auto deviceHpf = in (device, &C::highPass);
            const auto recordHpf = in (record, &C::highPass);
            s.both (in (deviceHpf, &H::on), in (recordHpf, &H::on))
                .both (in (deviceHpf, &H::frequency), in (recordHpf, &H::frequency))
                .both (in (deviceHpf, &H::slope), in (recordHpf, &H::slope))
                .both (in (deviceHpf, &H::lowerOn), in (recordHpf, &H::lowerOn))
                .both (in (deviceHpf, &H::higherOn), in (recordHpf, &H::higherOn));
            bindChannelTail (s, device, record);
            // Record-first as for the regular channels, but placed after the equaliser, de-esser
            // and pan, where the loop has it in front.
            bindEnhancers (s, in (device, &C::enhancers), in (record, &C::enhancers), true);
        }

        // One set of band modes for the whole console, not one per channel, so it stands outside
        // the loop.
        s.both (ON_DEVICE (eqParamModes.high), ON_RECORD (settings.eqParamModes.high))
            .both (ON_DEVICE (eqParamModes.mid), ON_RECORD (settings.eqParamModes.mid))
            .both (ON_DEVICE (eqParamModes.low), ON_RECORD (settings.eqParamModes.low));
        return s;
    }();
    return set;
}
} // namespace

//==============================================================================
const DeviceBindingSet* DeviceBindings::forKind (std::int32_t kind)
{
    // Kinds that share a device class share a table, for example 13, 15 and 16. The result is a
    // pointer to the common base of the sets, which no longer shows the device class, so the kind
    // passed in must be that of the device the set is used with. The pointer refers to a static
    // table: the caller must not delete it.
    switch (kind)
    {
        case 1: return &brozel();
        case 3: return &penrik2Rx();
        case 4: return &penrik2Tx();
        case 5: return &betrinRx();
        case 6: return &betrinTx();
        case 8: case 11: return &kestalRx();
        case 9: case 10: return &kestalTx();
        case 12: case 19: return &quibrel();
        case 13: case 15: case 16: return &nolvarRx();
        case 14: return &nolvarTx();
        case 17: return &jastelIIRx();
        case 18: return &jastelIITx();
        case 22: return &ubrix();
        case 23: return &sobrin();
        case 24: return &pettar();
        case 25: return &lornicPlus();
        case 26: return &nimsel();
        case 27: return &hadrel();
        case 28: return &quarn();
        case 29: return &lornicMini();
        case 30: return &zelbinUsb();
        case 31: return &ombril();
        // Reached within the range for kinds 2, 7, 20 and 21, and for numbers below 1 or above 31.
        // Null means that no table exists for the kind, so callers have to test the result before
        // using it.
        default: return nullptr;
    }
}

// Separate from forKind because an input endpoint is a CommsInputDevice and has no kind number
// here. It shares no record field with the kind tables, so an endpoint and a device can be bound
// to one record together.
const BindingSet<CommsInputDevice>& DeviceBindings::inputEndpoint()
{
    static const auto set = [] {
        BindingSet<CommsInputDevice> s (Clear::changed);
        // The device accessor returns the object itself, as the endpoint's fields are direct
        // members. Its result must be a reference, or the binder would work on a copy of the
        // device.
        bindEndpoint (s, [] (CommsInputDevice& d) -> auto& { return d; }, ON_RECORD (inputEndpoint));
        return s;
    }();
    return set;
}

const BindingSet<CommsInputDevice>& DeviceBindings::inputEndpoint2()
{
    static const auto set = [] {
        BindingSet<CommsInputDevice> s (Clear::changed);
        // Differs from inputEndpoint only in the record field it fills, so one record can hold the
        // state of two endpoints at the same time.
        bindEndpoint (s, [] (CommsInputDevice& d) -> auto& { return d; }, ON_RECORD (inputEndpoint2));
        return s;
    }();
    return set;
}

void DeviceBindings::enforceRecordingOn (DeviceState& record)
{
    // Runs on a change of the recording mode and on a change of command 6. With mode 3, a
    // command-6 value that turns to 0 is therefore set back to 1; with mode 0 or 2 it is left as
    // it is. Leaving mode 1 or 3 does not reset the value either: the 1 stays until something else
    // writes it.
    const auto mode = static_cast<int> (record.wireless.recordingMode.get());
    if (mode == 1 || mode == 3)
        record.wireless.txCmd6Value.set (1);
}
