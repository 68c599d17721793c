/*
 * Runs sessions over scripted devices and checks the bindings between a device's record, which
 * holds the user's values, and the object that talks to the device. Plugging a device gives a
 * record its object, copies values across and links fields, so that a change on either side
 * reaches the other and a record's change goes out as a request. Unplugging cuts the links and
 * frees the record for a later device, so no listener may stay behind. Transmitters behind a
 * receiver have channel records; one whose modes differ from its transmitter's goes on the
 * session's outOfSyncTransmitters list.
 */
#include "DeviceObjectTestRig.h"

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
#include <devices/session/TransmitterChannelBinding.h>
#include <hid/Brozel.h>
#include <support/ConsoleFixture.h>
#include <sync/Identifiers.h>
#include <support/ScriptedConsole.h>
#include <support/ScriptedUsbMic.h>

#include <functional>
#include <optional>

using namespace devicetest;
using namespace wirelesstest;

namespace
{
/** One bound field of one kind's object: a record write that must reach the object and its device,
    and a change on the object's side that must reach the record. */
struct BoundFieldCase
{
    const char* label;
    std::uint16_t productId;
    // Chooses the script that answers and how sent reports are matched: a wireless request counts
    // only in report 9, a USB one in any report.
    bool usb;
    std::function<void (DeviceState&)> writeRecord;
    // Takes the base type; the macro's lambdas cast it to the expected type by reference, which
    // throws if the record was given an object of another kind.
    std::function<bool (CommsTargeteable&)> objectHoldsWrite;
    Bytes expectedRequest;   // a report-9 packet prefix (wireless) or a parameter request (USB)
    std::function<void (CommsTargeteable&)> changeObject;
    std::function<bool (DeviceState&)> recordHoldsChange;
    std::function<std::size_t (DeviceState&)> recordSlots;   // slots on the written field's "changed"
};

// Builds one case from a field on each side. The value written is put in the record and looked for
// in the object, read goes the other way; the two must differ, or the second half would pass
// without any change. Commas inside braces would split a macro argument, so requests are passed in
// parentheses. The label is made from the names, as in "Sobrin sobrin.hfBoost".
#define BOUND_FIELD(product, usb, Type, objectField, recordField, written, read, request)                          \
    BoundFieldCase                                                                                                 \
    {                                                                                                              \
        #Type " " #recordField, product, usb, [] (DeviceState& r) { r.recordField.set (written); },              \
            [] (CommsTargeteable& d) { return dynamic_cast<Type&> (d).objectField.get() == (written); }, request, \
            [] (CommsTargeteable& d) { dynamic_cast<Type&> (d).objectField.set (read); },                          \
            [] (DeviceState& r) { return r.recordField.get() == (read); },                                          \
            [] (DeviceState& r) { return r.recordField.changed.slot_count(); }                                      \
    }

using WD = WirelessDevice;

// A request lists the command or parameter, 0 for a write, then the value: backlight 3 on product
// 42 is 4, 0, 3. The value need not be the record's own number, since coarse gain 1 on product 125
// goes out as 12. Where the list stops after the 0, as for a name, the test checks just that the
// command was written. Products that share a type, such as 88 and 97, have an entry each.
std::vector<BoundFieldCase> boundFieldCases()
{
    return {
        BOUND_FIELD (42, false, Penrik2Rx, WirelessBackLight::value, wireless.backlight, std::uint8_t { 3 }, std::uint8_t { 1 }, (Bytes { 4, 0, 3 })),
        BOUND_FIELD (41, false, Penrik2Tx, WirelessLavGain::value, wireless.lavGain, std::uint8_t { 2 }, std::uint8_t { 5 }, (Bytes { 14, 0, 2 })),
        BOUND_FIELD (70, false, BetrinRx, WirelessLEDsBrightness::value, wireless.ledsBrightness, WD::LEDsBrightnessType { 100 }, WD::LEDsBrightnessType { 7 }, (Bytes { 17, 0, 100 })),
        BOUND_FIELD (68, false, BetrinTx, WirelessLEDsBrightness::value, wireless.ledsBrightness, WD::LEDsBrightnessType { 90 }, WD::LEDsBrightnessType { 8 }, (Bytes { 12, 0, 90 })),
        BOUND_FIELD (88, false, KestalRx, WirelessBackLight::value, wireless.backlight, std::uint8_t { 2 }, std::uint8_t { 1 }, (Bytes { 4, 0, 2 })),
        BOUND_FIELD (86, false, KestalTx, WirelessDropoutEnabled::value, wireless.dropoutEnabled, true, false, (Bytes { 33, 0, 1 })),
        BOUND_FIELD (95, false, KestalTx, WirelessLEDsBrightness::value, wireless.ledsBrightness, WD::LEDsBrightnessType { 60 }, WD::LEDsBrightnessType { 9 }, (Bytes { 12, 0, 60 })),
        BOUND_FIELD (97, false, KestalRx, WirelessBackLight::value, wireless.backlight, std::uint8_t { 2 }, std::uint8_t { 1 }, (Bytes { 4, 0, 2 })),
        BOUND_FIELD (99, false, Quibrel, WirelessLEDsBrightness::value, wireless.ledsBrightness, WD::LEDsBrightnessType { 50 }, WD::LEDsBrightnessType { 6 }, (Bytes { 12, 0, 50 })),
        BOUND_FIELD (106, false, NolvarRx, WirelessLEDsBrightness::value, wireless.ledsBrightness, WD::LEDsBrightnessType { 40 }, WD::LEDsBrightnessType { 5 }, (Bytes { 61, 0 })),
        BOUND_FIELD (125, false, NolvarRx, secondCoarseGain, wireless.coarseGain2, WD::CoarseGain { 1 }, WD::CoarseGain { 2 }, (Bytes { 65, 0, 12 })),
        BOUND_FIELD (112, false, JastelIIRx, name, name, juce::String ("Desk"), juce::String ("Stage"), (Bytes { 3, 0 })),
        BOUND_FIELD (110, false, JastelIITx, identify, wireless.identify, true, false, (Bytes { 7, 0, 1 })),
        BOUND_FIELD (35, true, Ubrix, levelSetting2.enabled, levelSetting2.enabled, true, false, (Bytes { 5, 0, 1 })),
        BOUND_FIELD (28, true, Sobrin, hfBoost, sobrin.hfBoost, true, false, (Bytes { 2, 0, 1 })),
        BOUND_FIELD (51, true, Pettar, inputMute, pettar.inputMute, true, false, (Bytes { 8, 0, 1 })),
        BOUND_FIELD (53, true, LornicPlus, hfBoost, lornicPlus.hfBoost, true, false, (Bytes { 2, 0, 1 })),
        BOUND_FIELD (58, true, Nimsel, hfBoost, nimsel.hfBoost, true, false, (Bytes { 2, 0, 1 })),
        BOUND_FIELD (62, true, Hadrel, param5Switch, hadrel.param5Switch, true, false, (Bytes { 5, 0, 1 })),
        BOUND_FIELD (26, true, Quarn, pad, quarn.pad, true, false, (Bytes { 0, 0, 1 })),
        BOUND_FIELD (21, true, LornicMini, inputMute, lornicMini.inputMute, true, false, (Bytes { 8, 0, 1 })),
        BOUND_FIELD (74, true, ZelbinUsb, param5Switch, zelbin.param5Switch, true, false, (Bytes { 5, 0, 1 })),
        BOUND_FIELD (76, true, Ombril, highPass, highPass, HighPassFiltrable { 1 }, HighPassFiltrable { 2 }, (Bytes { 1, 0, 1 })),
    };
}

bool hasPacketOf (const testsupport::ScriptedHidDevice& device, const Bytes& packet)
{
    const auto packets = packetsOf (device, packet.size());
    return std::find (packets.begin(), packets.end(), packet) != packets.end();
}

// Tells whether a request was sent at any point since the log was cleared. The report number in
// front is skipped and as many bytes as the request has are compared: 4, 0, 3 matches a report
// that starts 9, 4, 0, 3, whatever follows.
bool logged (testsupport::ScriptedHidDevice& device, bool usb, const Bytes& request)
{
    std::vector<Bytes> written;
    // A report has to be longer than the request by at least one byte, so that the range taken
    // after the report number ends inside it.
    for (const auto& report : device.getWrittenBytes())
        if (report.size() > request.size() && (usb || report[0] == 9))
            written.emplace_back (report.begin() + 1, report.begin() + 1 + static_cast<std::ptrdiff_t> (request.size()));
    return std::find (written.begin(), written.end(), request) != written.end();
}
} // namespace

TEST (DeviceBindings, EveryKindsObjectFollowsItsRecordAndTheRecordFollowsTheObject)
{
    // One session serves every case, so a record released badly by one case would also disturb
    // those after it.
    SessionRig s;
    for (const auto& c : boundFieldCases())
    {
        SCOPED_TRACE (c.label);
        auto plugged = s.plugPrepared (c.productId, "B" + juce::String (c.productId), [&] (auto& device) {
            if (c.usb)
                s.adopt (std::make_unique<testsupport::ScriptedUsbMic> (device, c.productId == 35 ? 10 : 8, c.productId == 35 ? 6 : 4));
            else
                s.adopt (std::make_unique<WirelessUnitScript> (device));
        });
        const auto uid = s.uidOf (c.productId, plugged);
        if (! s.holds (uid))
            s.session->activateRecord (uid);   // a script that reads as "update needed" (product 99)
        auto& record = s.record (uid);
        ASSERT_NE (record.device, nullptr);
        // Lets work posted by the plugging finish, so that what is logged after the clearing comes
        // from the record write alone.
        testsupport::runMessageLoopFor (30);

        plugged.device->clearLog();
        c.writeRecord (record);
        EXPECT_TRUE (c.objectHoldsWrite (*record.device));
        EXPECT_FALSE (plugged.device->getWrittenBytes().empty()) << "the object sent the change";
        EXPECT_TRUE (logged (*plugged.device, c.usb, c.expectedRequest));

        c.changeObject (*record.device);
        EXPECT_TRUE (c.recordHoldsChange (record));

        // The reference stays usable after the removal: the session gives up the id but keeps the
        // record object for the next device.
        s.hid.remove (plugged);
        EXPECT_FALSE (s.holds (uid));
        EXPECT_EQ (c.recordSlots (record), 0u) << "the release clears the field's listeners";
    }
}

TEST (DeviceBindings, ATransmitterMadeInARecordAfterANolvarTransmitterHasOneMassStorageListener)
{
    SessionRig s;
    auto nolvar = s.plugPrepared (105, "N1", [&] (auto& device) { s.adopt (std::make_unique<WirelessUnitScript> (device)); });
    auto& record = s.record (s.uidOf (105, nolvar));
    EXPECT_EQ (record.wireless.massStorageState.changed.slot_count(), 1u);
    record.name.set ("renamed");
    EXPECT_NE (dynamic_cast<NolvarTx&> (*record.device).name.get(), "renamed") << "a Nolvar transmitter mirrors nothing";

    s.hid.remove (nolvar);
    EXPECT_EQ (record.wireless.massStorageState.changed.slot_count(), 0u);
    auto other = s.plugPrepared (41, "T1", [&] (auto& device) { s.adopt (std::make_unique<WirelessUnitScript> (device)); });
    // Getting the same object back is what gives the count below its meaning: a listener left by
    // the first transmitter would make it 2.
    auto& again = s.record (s.uidOf (41, other));
    EXPECT_EQ (&again, &record) << "the same record";
    EXPECT_EQ (record.wireless.massStorageState.changed.slot_count(), 1u);
}

TEST (DeviceBindings, AKestalReceiversZeroFrameRequestSendsTheFrameCommand)
{
    SessionRig s;
    auto rx = s.plugPrepared (88, "K1", [&] (auto& device) { s.adopt (std::make_unique<WirelessUnitScript> (device)); });
    auto& record = s.record (s.uidOf (88, rx));
    rx.device->clearLog();
    record.wireless.zeroFrameRequested();
    // The current rate's frame code, with the flag and the value zero.
    const std::uint8_t codes[] { 8, 0, 2, 12, 14, 6 };
    // The frame rate's number is the index into codes, so it has to be below 6 before the lookup;
    // rate 0, for example, sends code 8 and rate 4 code 14.
    const auto rate = static_cast<std::size_t> (record.wireless.frameRate.get());
    ASSERT_LT (rate, 6u);
    EXPECT_TRUE (logged (*rx.device, false, Bytes { 40, 0, codes[rate], 0, 0, 0, 0 }));

    s.hid.remove (rx);
    EXPECT_FALSE (record.wireless.zeroFrameConnection.connected()) << "the forward is dropped";
}

namespace
{
/** A receiver of product 42 whose two channels report reachable transmitters of transmitterProduct,
    with its channel records made. */
struct ReceiverWithChannels
{
    // Setup can fail, and a constructor can't use ASSERT_TRUE, so the outcome is kept in ready and
    // each test asserts it before touching the channel.
    ReceiverWithChannels (SessionRig& rig, int transmitterProduct) : s (rig)
    {
        rx = s.plugPrepared (42, "RX" + juce::String (transmitterProduct), [&] (auto& device) {
            auto& script = s.adopt (std::make_unique<WirelessUnitScript> (device));
            for (std::uint8_t channel : { 0, 1 })
            {
                // Commands 11 and 12 answer with the two transmitters' status and 15 and 16 with
                // their names; the serials 2000 and 2001 keep the two apart.
                script.setGet (static_cast<std::uint8_t> (11 + channel),
                               statusRecord ({ "serial=" + juce::String (2000 + channel), "word=0x123",
                                               "product=" + juce::String (transmitterProduct), "battery=70" }));
                script.setGet (static_cast<std::uint8_t> (15 + channel), nameField ("Ch"));
            }
        });
        first = { rx.id, DeviceKind::firstChannel };
        ready = testsupport::runMessageLoopUntil ([&] { return s.holds (first); }, 10000);
    }

    DeviceState& channel() { return s.record (first); }
    WirelessTxThruDevice& transmitter() { return *s.session->findWirelessTransmitter (rx.id, false); }

    SessionRig& s;
    ScriptedHidRig::Plugged rx;
    UID first;
    bool ready = false;
};

// Looks for commands 13 and 14, by which the receiver passes something on to a transmitter. The
// log has to be cleared after setup, so that earlier traffic isn't counted.
bool relayedSomething (const testsupport::ScriptedHidDevice& device)
{
    for (const auto& p : packetsOf (device))
        if (p[0] == 13 || p[0] == 14)
            return true;
    return false;
}
} // namespace

TEST (DeviceBindings, APenrik2TransmitterRecordingInMode3IsToldToKeepCommand6AtOne)
{
    SessionRig s;
    auto tx = s.plugPrepared (41, "T1", [&] (auto& device) {
        auto& script = s.adopt (std::make_unique<WirelessUnitScript> (device));
        script.setGet (15, { 1 });   // the third recording-mode flag: mode 3
    });
    auto& record = s.record (s.uidOf (41, tx));
    EXPECT_EQ (record.wireless.recordingMode.get(), WirelessDevice::RecordingModeType { 3 });
    // Nothing in the test sets command 6; the 1 in the record and in the packet both follow from
    // mode 3 being read.
    EXPECT_EQ (record.wireless.txCmd6Value.get(), 1);
    EXPECT_TRUE (hasPacketOf (*tx.device, { 6, 0, 1 }));
}

TEST (DeviceBindings, AChannelOfProduct30CouplesButtonModeAndRecordingMode)
{
    SessionRig s;
    ReceiverWithChannels r (s, 30);
    ASSERT_TRUE (r.ready);
    auto& w = r.channel().wireless;
    r.rx.device->clearLog();

    // Button mode 3 carries its own number over to the recording mode, while button mode 1 turns
    // it back to 0.
    w.buttonMode.set (WirelessDevice::ButtonModeType { 3 });
    EXPECT_EQ (w.recordingMode.get(), WirelessDevice::RecordingModeType { 3 });
    w.buttonMode.set (WirelessDevice::ButtonModeType { 1 });
    EXPECT_EQ (w.recordingMode.get(), WirelessDevice::RecordingModeType { 0 });
    EXPECT_FALSE (relayedSomething (*r.rx.device)) << "neither mode is written to the transmitter";

    const UID uid = r.first;
    const auto& list = s.session->outOfSyncTransmitters.get();
    EXPECT_NE (std::find (list.begin(), list.end(), uid), list.end()) << "the button mode now differs";
}

TEST (DeviceBindings, AChannelOfProduct86HandsItsButtonModeToTheTransmitterAtOnce)
{
    SessionRig s;
    ReceiverWithChannels r (s, 86);
    ASSERT_TRUE (r.ready);
    std::vector<WirelessDevice::ButtonModeType> seenByList;
    // Notes what the transmitter holds at the moment the list changes. If the list were updated
    // first, the last entry would still be the old button mode.
    s.session->outOfSyncTransmitters.changed.connect ([&] (const auto&) { seenByList.push_back (r.transmitter().WirelessButtonMode::value.get()); });

    r.channel().wireless.recordingMode.set (WirelessDevice::RecordingModeType { 2 });   // out of step
    r.channel().wireless.buttonMode.set (WirelessDevice::ButtonModeType { 2 });
    EXPECT_EQ (r.transmitter().WirelessButtonMode::value.get(), WirelessDevice::ButtonModeType { 2 });
    ASSERT_FALSE (seenByList.empty());
    EXPECT_EQ (seenByList.back(), WirelessDevice::ButtonModeType { 2 }) << "handed on before the list changed";
}

TEST (DeviceBindings, OnlyRecordingModeCommand6AndWhereItCountsButtonModeMakeAChannelOutOfStep)
{
    ScriptedHidRig hid;
    // Made without a session, because the comparison needs nothing but a record and a transmitter;
    // this one keeps the zeros it starts with.
    WirelessTxThruDevice transmitter (hid.registry(), 0);
    struct Case
    {
        const char* label;
        std::uint16_t productId;
        int recordingMode, buttonMode, command6;   // the record's; the transmitter holds 0, 0, 0
        bool inSync;
    };
    // Each row differs from the transmitter in at most one field, so a result can be put down to
    // that field. Button mode 2 breaks step for product 41 but is ignored for 86, 95 and 99, while
    // command 6 still counts for 99.
    const Case cases[] {
        { "all equal", 41, 0, 0, 0, true },
        { "command 6", 41, 0, 0, 1, false },
        { "recording mode", 41, 2, 0, 0, false },
        { "button mode", 41, 0, 2, 0, false },
        { "button mode of 86", 86, 0, 2, 0, true },
        { "button mode of 95", 95, 0, 2, 0, true },
        { "button mode of 99", 99, 0, 2, 0, true },
        { "command 6 of 99", 99, 0, 0, 4, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        DeviceState record;
        record.wireless.productId.set (c.productId);
        record.wireless.recordingMode.set (WirelessDevice::RecordingModeType { c.recordingMode });
        record.wireless.buttonMode.set (WirelessDevice::ButtonModeType { c.buttonMode });
        record.wireless.txCmd6Value.set (static_cast<std::uint8_t> (c.command6));
        EXPECT_EQ (TransmitterChannelBinding::isTransmitterRecordInSync (record, transmitter), c.inSync);
    }
}

TEST (DeviceBindings, ARecordingModeChangeOnAChannelSendsNothing)
{
    SessionRig s;
    ReceiverWithChannels r (s, 41);
    ASSERT_TRUE (r.ready);
    r.rx.device->clearLog();
    // On product 41 the change waits in the record: the transmitter keeps its old mode and the
    // channel goes on the list.
    r.channel().wireless.recordingMode.set (WirelessDevice::RecordingModeType { 2 });
    EXPECT_FALSE (relayedSomething (*r.rx.device));
    EXPECT_NE (r.transmitter().WirelessRecMode::value.get(), WirelessDevice::RecordingModeType { 2 });
    const auto& list = s.session->outOfSyncTransmitters.get();
    EXPECT_NE (std::find (list.begin(), list.end(), r.first), list.end());
}

TEST (DeviceBindings, ASobrinsSwitchesAreAllCopiedBeforeAnyIsBound)
{
    SessionRig s;
    auto& free = s.record (UID {});
    std::vector<std::pair<bool, bool>> seenByHfBoost;   // pad and the identify switch
    // Connected to the free record before a device is plugged, so the handler sees the other
    // switches just as they are when the boost is copied in.
    free.sobrin.hfBoost.changed.connect ([&] (bool) { seenByHfBoost.emplace_back (free.sobrin.pad.get(), free.sobrin.param5Switch.get()); });
    s.plugPrepared (28, "S1", [&] (auto& device) {
        auto& mic = s.adopt (std::make_unique<testsupport::ScriptedUsbMic> (device));
        mic.setValue (0, 1);   // pad
        mic.setValue (2, 1);   // high-frequency boost
    });
    // One entry means the boost was set a single time, and true for pad means that pad had been
    // copied by then. The other switch is false because the microphone wasn't given a value for
    // it.
    EXPECT_EQ (seenByHfBoost, (std::vector<std::pair<bool, bool>> { { true, false } }));
    EXPECT_TRUE (free.sobrin.hfBoost.get());
}

TEST (DeviceBindings, ANolvarReceiversCoarseGainIsBoundToBothOfItsCoarseGains)
{
    SessionRig s;
    auto rx = s.plugPrepared (106, "NR1", [&] (auto& device) { s.adopt (std::make_unique<WirelessUnitScript> (device)); });
    auto& record = s.record (s.uidOf (106, rx));
    auto& receiver = dynamic_cast<NolvarRx&> (*record.device);
    record.wireless.coarseGain.set (WirelessDevice::CoarseGain { 2 });
    // The receiver has a coarse gain of its own and one inherited from WirelessGainMode; the
    // qualified name is needed to reach the second, which the first hides.
    EXPECT_EQ (receiver.coarseGain.get(), WirelessDevice::CoarseGain { 2 });
    EXPECT_EQ (receiver.WirelessGainMode::coarseGain.get(), WirelessDevice::CoarseGain { 2 });
}

TEST (DeviceBindings, AConsoleTakesTheUsersProcessingGivesTheRestAndThenFollowsTheConsole)
{
    using namespace testsupport::fixture;
    SessionRig s;

    // What the user left in the record the console will take.
    auto& record = s.record (UID {});
    auto& kept = record.settings;
    for (std::size_t i = 0; i < 7; ++i)
    {
        // A different value for each input, depths 10 to 16 and ratios 2.5 to 8.5, so that inputs
        // swapped on the way would be noticed.
        kept.channels[i].enhancers.depth.set (static_cast<std::uint8_t> (10 + i));
        auto compressor = kept.channels[i].processing.compressor.get();
        compressor.generation = 1;
        compressor.v1Ratio = 2.5f + static_cast<float> (i);
        kept.channels[i].processing.compressor.set (compressor);
    }
    kept.channel8.enhancers.sparkle.set (42);
    // These three aren't processing, so they are expected to be replaced by the console object's
    // values.
    kept.presenterMode.set (true);
    kept.sources[0].digitalGain.set (99);
    kept.channel8.highPass.frequency.set (123.0f);
    s.session->consoleDrives = { "/media/a" };
    s.session->padDrives = { "/media/b" };

    testsupport::ScriptedConsole* peer = nullptr;
    auto console = s.plugPrepared (85, "DECK1", [&] (auto& device) {
        peer = &s.adopt (std::make_unique<testsupport::ScriptedConsole> (device, testsupport::makeConsoleFixture()));
    }, 256);
    // Confirms the console took the prepared record; the checks below would otherwise look at
    // another one.
    ASSERT_EQ (&s.record (s.uidOf (85, console)), &record);
    auto& brozel = dynamic_cast<Brozel&> (*record.device);

    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (brozel.channels[i].enhancers.depth.get(), 10 + i) << i;
        EXPECT_EQ (brozel.channels[i].processing.compressor.get().v1Ratio, 2.5f + static_cast<float> (i)) << i;
    }
    EXPECT_EQ (brozel.hostedChannel.enhancers.sparkle.get(), 42);
    EXPECT_FALSE (kept.presenterMode.get()) << "everything else comes from the console's object";
    EXPECT_EQ (kept.sources[0].digitalGain.get(), brozel.sources[0].digitalGain.get());
    EXPECT_EQ (kept.channel8.highPass.frequency.get(), brozel.hostedChannel.highPass.frequency.get());
    // Linking is off after attaching, so up to here the values come from the object and not from
    // the console's state.
    EXPECT_FALSE (record.console.syncEnabled.get());
    EXPECT_TRUE (s.session->consoleDrives.empty());
    EXPECT_TRUE (s.session->padDrives.empty());

    // Once linked, the console wins.
    record.console.syncEnabled.set (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return record.console.synced.get(); }, 10000));
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (peer->requestsAnswered, 1);
    // The fixture's gains are numbered by input, so source n is looked up through
    // sourceInputIndices.
    for (std::size_t n = 0; n < 7; ++n)
        EXPECT_EQ (kept.sources[n].digitalGain.get(), digitalGainBase + Brozel::sourceInputIndices[n]) << n;
    EXPECT_EQ (kept.source8.usbHostOnUsb2.get(), usbHostOnUsb2);
    EXPECT_EQ (kept.channels[0].enhancers.depth.get(), depthPercent);

    // Every input's fixed-frequency high-pass switches reach the console, as its other settings do.
    for (std::size_t n = 0; n < 7; ++n)
    {
        kept.channels[n].highPass.lowerOn.set (true);
        kept.channels[n].highPass.higherOn.set (true);
    }
    const auto switchesOn = [&] {
        for (int n = 0; n < 7; ++n)
        {
            // A switch missing from the console's state reads as false, so the wait goes on until
            // all fourteen have arrived.
            const auto channel = testsupport::nthOfType (peer->state, IDs::CHANNEL, n);
            if (! (bool) channel[IDs::hpfLowerOn] || ! (bool) channel[IDs::hpfHigherOn])
                return false;
        }
        return true;
    };
    EXPECT_TRUE (testsupport::runMessageLoopUntil (switchesOn, 10000));

    // Filled again, since attaching had emptied it, to show that the removal clears it too.
    s.session->consoleDrives = { "/media/a" };
    // Taken before the removal, because these two fields are expected to keep whatever they held.
    const bool synced = record.console.synced.get();
    const int hostOnUsb2 = record.console.usbHostOnUsb2.get();
    s.hid.remove (console);
    EXPECT_FALSE (record.console.syncEnabled.get());
    EXPECT_EQ (record.console.transferModeType.get(), TransferModeType {});
    EXPECT_EQ (record.console.volumePath.get(), "");
    EXPECT_EQ (record.console.outputMultiMode.get(), OutputMultiModeType {});
    EXPECT_TRUE (s.session->consoleDrives.empty());
    EXPECT_EQ (record.console.synced.get(), synced) << "kept";
    EXPECT_EQ (record.console.usbHostOnUsb2.get(), hostOnUsb2) << "kept";
    EXPECT_EQ (kept.channels[0].enhancers.depth.get(), depthPercent) << "the mirrored values stay";
}
