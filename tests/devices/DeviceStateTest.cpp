/*
 * Checks a device record as a value: what it holds when new, what a move carries over, and the
 * order in which it deletes the objects it owns. Helper functions compare one source or channel
 * with its defaults, and the case tables carry names so that a failure points at its entry. A
 * fixture supplies the registry that the owned device and endpoint objects are built on. The last
 * two tests need no registry: they watch a storage root that is derived from two other properties,
 * first in a fresh state and then in a moved one.
 */
#include <devices/session/DeviceState.h>
#include <hid/HidDevices.h>

#include <support/ScriptedHidSystem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Adds up the slots on both of a property's signals, so a listener left on either one shows. A
// result of zero means that neither has any.
template <typename T>
std::size_t listeners (const LocalProperty<T>& p)
{
    return p.changed.slot_count() + p.before.slot_count();
}

// Compares one channel with its initial values. It only reads, so it serves the array elements and
// the separately stored channel8 alike.
void expectChannelDefaults (const ConsoleChannelSettings& c, const std::string& label)
{
    // The same checks run for several channels; the trace adds the label to a failure, which would
    // otherwise not say which channel it came from.
    SCOPED_TRACE (label);
    EXPECT_EQ (c.enhancers.version, 1);
    EXPECT_EQ (c.enhancers.depth.get(), 0);
    EXPECT_FALSE (c.enhancers.bypassProcessing.get());
    EXPECT_EQ (c.processing.compressor.get().generation, 0);
    EXPECT_FALSE (c.highPass.on.get());
    // The properties convert to float as the table is built, so it holds copies of the values.
    // Each row pairs the value found with the value expected.
    const std::pair<const char*, std::pair<float, float>> floats[] = {
        { "hpf frequency", { c.highPass.frequency, 70.0f } }, { "hpf slope", { c.highPass.slope, 12.0f } },
        { "eq low", { c.eq.lowFrequency, 100.0f } },          { "eq low gain", { c.eq.lowGain, 0.0f } },
        { "eq low q", { c.eq.lowQ, 0.3f } },                   { "eq mid", { c.eq.midFrequency, 400.0f } },
        { "eq mid q", { c.eq.midQ, 0.5f } },                   { "eq high", { c.eq.highFrequency, 10000.0f } },
        { "eq high gain", { c.eq.highGain, 0.0f } },           { "eq high q", { c.eq.highQ, 0.3f } },
        { "deesser threshold", { c.deesser.threshold, -20.0f } }, { "deesser ratio", { c.deesser.ratio, 3.0f } },
        { "deesser attack", { c.deesser.attack, 0.7f } },      { "deesser release", { c.deesser.release, 210.0f } },
        { "deesser gain", { c.deesser.gain, 0.0f } },          { "deesser frequency", { c.deesser.frequency, 5000.0f } },
        { "pan", { c.pan.pan, 0.5f } },                         { "pan left", { c.pan.left, 0.0f } },
        { "pan right", { c.pan.right, 1.0f } },
    };
    for (const auto& [name, values] : floats)
        EXPECT_FLOAT_EQ (values.first, values.second) << name;
    // One check covers the six switches: a single one that starts on makes the whole expression
    // true and fails it, without naming the switch.
    EXPECT_FALSE (c.eq.on.get() || c.eq.lowOn.get() || c.eq.midOn.get() || c.eq.highOn.get() || c.deesser.on.get() || c.pan.on.get());
}

// Compares one source with its initial values, for the array elements as well as for the separate
// source8.
void expectSourceDefaults (const ConsoleSourceSettings& s, const std::string& label)
{
    SCOPED_TRACE (label);
    EXPECT_EQ (s.level.get(), 0.0f);
    EXPECT_FALSE (s.mixLink.get() || s.power.get() || s.phaseFlip.get());
    // The bitwise or is zero only when the four numbers are all zero; a gain of 4 among zeros, for
    // example, gives 4 and fails.
    EXPECT_EQ (s.digitalGain.get() | s.instrumentGain.get() | s.microphoneGain.get() | s.microphoneType.get(), 0);
    EXPECT_EQ (s.usbHostOnUsb2.get(), 65535);
}

/** One field of a record and the number it should hold. */
struct NumberCase
{
    // Takes a number of any type that casts to double, so bools, ints and floats share one table.
    // Ints and floats fit a double exactly, which lets the test compare with plain equality.
    template <typename Actual>
    NumberCase (const char* f, Actual a, double e) : field (f), actual (static_cast<double> (a)), expected (e) {}

    const char* field;
    double actual, expected;
};

/** Records the order in which the owned objects of a record are deleted. */
struct DeletionLog
{
    // Names in the order of deletion, first deleted first.
    std::vector<std::string> order;
};

// An input endpoint that writes its name to the log from its destructor. It gets an empty factory,
// as the test needs only its lifetime.
struct LoggedEndpoint final : CommsInputDevice
{
    LoggedEndpoint (HidDevices& r, DeletionLog& l, std::string n) : CommsInputDevice (r, {}), log (l), name (std::move (n)) {}
    ~LoggedEndpoint() override { log.order.push_back (name); }
    // Held by reference and used in the destructor, so the log must outlive the endpoint.
    DeletionLog& log;
    std::string name;
};

// The counterpart for the record's device; it logs a fixed name because a record holds just one.
struct LoggedDevice final : CommsTargeteable
{
    LoggedDevice (HidDevices& r, DeletionLog& l) : CommsTargeteable (r), log (l) {}
    ~LoggedDevice() override { log.order.push_back ("device"); }
    DeletionLog& log;
};

// Shared set-up for the tests that build owned objects. The registry is constructed from the
// system, so the system has to be declared first: it is then built before the registry and
// destroyed after it.
class DeviceStateTest : public ::testing::Test
{
protected:
    testsupport::ScriptedHidSystem system;
    HidDevices registry { system };
};
} // namespace

// Pins the defaults of a fresh record. Several are not zero, such as a deviceId of -1, a firmware
// version of 255.255.255 and a brightness of 223, so zeroing a record is not the same as creating
// one.
TEST_F (DeviceStateTest, NewRecordHoldsTheInitialValues)
{
    const DeviceState r;

    const NumberCase cases[] = {
        { "active", r.active.get(), 0 },
        { "deviceId", r.deviceId, -1 },
        { "kind", r.kind, 0 },
        { "firmware major", r.firmwareVersion.major, 255 },
        { "firmware minor", r.firmwareVersion.minor, 255 },
        { "firmware patch", r.firmwareVersion.patch, 255 },
        { "highPass", static_cast<double> (r.highPass.get()), 0 },
        { "inputEndpoint.level", r.inputEndpoint.level.get(), 0 },
        { "inputEndpoint.levelStep", r.inputEndpoint.levelStep.get(), 1.0 },
        { "inputEndpoint2.levelStep", r.inputEndpoint2.levelStep.get(), 1.0 },
        { "inputEndpoint.available", r.inputEndpoint.available.get(), 0 },
        { "levelSetting.level", r.levelSetting.level.get(), 0 },
        { "enhancers.version", r.enhancers.version, 1 },
        { "enhancers.punch", r.enhancers.punch.get(), 0 },
        { "ostrelFx compressor generation", r.ostrelFx.compressor.get().generation, 0 },
        { "ostrelFx2 noise gate enabled", r.ostrelFx2.noiseGate.get().enabled, 0 },
        { "wireless.batteryLevel", r.wireless.batteryLevel.get(), 0 },
        { "wireless.ledsBrightness", static_cast<double> (r.wireless.ledsBrightness.get()), 223 },
        { "wireless.massStorageState", static_cast<double> (r.wireless.massStorageState.get()), 0 },
        { "wireless.massStorageFlag", r.wireless.massStorageFlag, 0 },
        { "wireless.gainAssistMode", static_cast<double> (r.wireless.gainAssistMode.get()), 2 },
        { "wireless.gainAssistLevel", r.wireless.gainAssistLevel.get(), 20 },
        { "wireless.betrinPairedFlag", r.wireless.betrinPairedFlag.get(), 1 },
        { "wireless.dropoutEnabled", r.wireless.dropoutEnabled.get(), 1 },
        { "wireless.routing", static_cast<double> (r.wireless.routing.get()), 0 },
        { "wireless.tx1Pairing", static_cast<double> (r.wireless.tx1Pairing.get()), 0 },
        { "wireless.timeoutEnabled", r.wireless.timeoutEnabled.get(), 0 },
        { "ubrixChannelMode", static_cast<double> (r.ubrixChannelMode.get()), 0 },
        { "sobrin.param5Switch", r.sobrin.param5Switch.get(), 0 },
        { "lornicMini.identify", r.lornicMini.identify.get(), 0 },
        { "param78Flag", r.param78Flag.get(), 0 },
        { "console.synced", r.console.synced.get(), 0 },
        { "console.transferModeType", static_cast<double> (r.console.transferModeType.get()), 0 },
        { "console.usbHostOnUsb2", r.console.usbHostOnUsb2.get(), 0 },
        { "console.storageAvailable", r.console.storageAvailable.get(), 0 },
        { "console.padSyncState", r.console.padSyncState.get(), 0 },
        { "settings.presenterMode", r.settings.presenterMode.get(), 0 },
        { "settings.txDeviceType", static_cast<double> (r.settings.txDeviceType.get()), -1 },
        { "settings.txGainAssist", static_cast<double> (r.settings.txGainAssist.get()), 2 },
        { "settings.levelSettings[6].enabled", r.settings.levelSettings[6].enabled.get(), 0 },
        { "settings.eqParamModes.low", static_cast<double> (r.settings.eqParamModes.low.get()), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.field;

    // Pointers let plain strings and strings held in properties stand in one list without being
    // copied.
    for (const auto* text : { &r.name.get(), &r.serialNumber, &r.wireless.massStorageText.get(), &r.wireless.chargeCaseSerial.get(),
                              &r.console.volumePath.get(), &r.console.storageRoot.get(), &r.driveRoot.get() })
        EXPECT_TRUE (text->isEmpty()) << *text;

    // The loop follows the array's own size, so added sources are checked too. The ninth lies
    // outside the array and needs its own call.
    for (std::size_t i = 0; i < r.settings.sources.size(); ++i)
        expectSourceDefaults (r.settings.sources[i], "source " + std::to_string (i));
    expectSourceDefaults (r.settings.source8, "source 8");
    for (std::size_t i = 0; i < r.settings.channels.size(); ++i)
        expectChannelDefaults (r.settings.channels[i], "channel " + std::to_string (i));
    expectChannelDefaults (r.settings.channel8, "channel 8");

    // A new record owns nothing until a device or an input is assigned to it.
    EXPECT_EQ (r.device, nullptr);
    EXPECT_EQ (r.input, nullptr);
    EXPECT_EQ (r.input2, nullptr);
}

// Fills a record, moves it and checks both sides. Values, owned objects and the relays behind the
// request signals must arrive in the new record, while listeners on its properties must not.
TEST_F (DeviceStateTest, MoveTakesValuesAndRequestRelaysButNoListeners)
{
    DeviceState source;
    // The lambdas below count into these. At the end heard must still be 0 and the other four must
    // be 1.
    int heard = 0, zeroFrames = 0, resets = 0, resets2 = 0, param10 = 0;

    // The values differ from the defaults, such as -7 against -1 for deviceId, so a field that the
    // move forgot would show up as its initial value.
    source.name.set ("Kestal RX");
    source.serialNumber = "SN-1";
    source.deviceId = -7;
    source.kind = 8;
    source.firmwareVersion = { 1, 2, 3 };
    source.wireless.ledsBrightness.set (WirelessDeviceTypes::LEDsBrightnessType { 2 });
    source.wireless.massStorageText.set ("/media/tx");
    source.wireless.massStorageFlag = 1;
    source.wireless.routing.set (KestalRx::RoutingType { 7 });
    source.inputEndpoint.level.set (-12.5f);
    source.console.usbHostOnUsb2.set (3);
    // Each index gets its own numbers: channel 3 holds 103 and source 3 holds 4. Elements that
    // were swapped or skipped by the move would therefore be noticed.
    for (std::size_t i = 0; i < 7; ++i)
    {
        source.settings.channels[i].highPass.frequency.set (100.0f + static_cast<float> (i));
        source.settings.sources[i].digitalGain.set (static_cast<int> (i) + 1);
    }
    source.settings.channel8.deesser.gain.set (4.0f);

    for (auto* p : { &source.name.changed, &source.wireless.massStorageText.changed })
        p->connect ([&] (const juce::String&) { ++heard; });
    // This listener sits on before, the others on changed, so both signals of a property are
    // covered.
    source.wireless.ledsBrightness.before.connect ([&] (auto) { ++heard; });
    source.settings.channels[2].eq.lowGain.changed.connect ([&] (float) { ++heard; });

    // The relays a device object would hang on the record: the record's request signal forwards to the device's.
    sigslot::signal_base<sigslot::detail::null_mutex> kestalZeroFrame, ostrelReset, channelReset, lornicParam10;
    kestalZeroFrame.connect ([&] { ++zeroFrames; });
    ostrelReset.connect ([&] { ++resets; });
    channelReset.connect ([&] { ++resets2; });
    lornicParam10.connect ([&] { ++param10; });
    // The lambdas refer to the local signals and not to the record, so they stay valid when the
    // record moves. The connection is stored beside the signal it belongs to and has to travel
    // with it.
    source.wireless.zeroFrameConnection = source.wireless.zeroFrameRequested.connect ([&] { kestalZeroFrame(); });
    source.ostrelFx.connection = source.ostrelFx.reset.connect ([&] { ostrelReset(); });
    source.settings.channels[4].processing.connection = source.settings.channels[4].processing.reset.connect ([&] { channelReset(); });
    source.lornicPlus.param10Connection = source.lornicPlus.param10Trigger.connect ([&] { lornicParam10(); });

    source.device = std::make_unique<CommsTargeteable> (registry);
    source.input = std::make_unique<CommsInputDevice> (registry, CommsInputDevice::ImplFactory {});
    // Raw addresses, taken before the move, show later that the same objects changed owner and
    // were not rebuilt.
    auto* const device = source.device.get();
    auto* const input = source.input.get();

    DeviceState moved (std::move (source));

    EXPECT_EQ (moved.name.get(), "Kestal RX");
    EXPECT_EQ (moved.serialNumber, "SN-1");
    EXPECT_EQ (source.serialNumber, "");
    EXPECT_EQ (source.name.get(), "");
    EXPECT_EQ (moved.deviceId, -7);
    EXPECT_EQ (moved.kind, 8);
    EXPECT_EQ (moved.firmwareVersion, (FirmwareVersion { 1, 2, 3 }));
    EXPECT_EQ (moved.wireless.ledsBrightness.get(), WirelessDeviceTypes::LEDsBrightnessType { 2 });
    EXPECT_EQ (moved.wireless.massStorageText.get(), "/media/tx");
    EXPECT_EQ (moved.wireless.massStorageFlag, 1);
    EXPECT_EQ (moved.wireless.routing.get(), KestalRx::RoutingType { 7 });
    EXPECT_EQ (moved.inputEndpoint.level.get(), -12.5f);
    EXPECT_EQ (moved.console.usbHostOnUsb2.get(), 3);
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (moved.settings.channels[i].highPass.frequency.get(), 100.0f + static_cast<float> (i)) << i;
        EXPECT_EQ (moved.settings.sources[i].digitalGain.get(), static_cast<int> (i) + 1) << i;
    }
    EXPECT_EQ (moved.settings.channel8.deesser.gain.get(), 4.0f);
    EXPECT_EQ (moved.device.get(), device);
    EXPECT_EQ (moved.input.get(), input);
    EXPECT_EQ (source.device, nullptr);
    EXPECT_EQ (source.input, nullptr);

    // The counts are unsigned, so a sum of zero means that none of the four properties kept a
    // listener.
    EXPECT_EQ (listeners (moved.name) + listeners (moved.wireless.massStorageText) + listeners (moved.wireless.ledsBrightness)
                   + listeners (moved.settings.channels[2].eq.lowGain),
               0u);
    // Each new value differs from the one held, so a listener that had come along would be called
    // and raise heard.
    moved.name.set ("renamed");
    moved.wireless.ledsBrightness.set (WirelessDeviceTypes::LEDsBrightnessType { 1 });
    moved.settings.channels[2].eq.lowGain.set (3.0f);
    EXPECT_EQ (heard, 0);

    moved.wireless.zeroFrameRequested();
    moved.ostrelFx.reset();
    moved.settings.channels[4].processing.reset();
    moved.lornicPlus.param10Trigger();
    // The source's signals are fired as well. Had the move left its relays connected, zeroFrames
    // and resets would reach 2 instead of 1.
    source.wireless.zeroFrameRequested();
    source.ostrelFx.reset();
    EXPECT_EQ (zeroFrames, 1);
    EXPECT_EQ (resets, 1);
    EXPECT_EQ (resets2, 1);
    EXPECT_EQ (param10, 1);

    // The relay connections moved: dropping the source leaves them, dropping the moved record ends them.
    {
        DeviceState gone (std::move (moved));
    }
    EXPECT_EQ (kestalZeroFrame.slot_count(), 1u);
}

// Growing a vector moves its elements to new storage, so a relay and a value set on the first
// record must survive repeated moves. With a capacity that doubles from one, record 0 moves five
// times on the way to 32 records.
TEST_F (DeviceStateTest, RecordsSurviveTheVectorGrowingUnderThem)
{
    std::vector<DeviceState> records;
    int zeroFrames = 0;

    records.emplace_back();
    records[0].wireless.zeroFrameConnection = records[0].wireless.zeroFrameRequested.connect ([&] { ++zeroFrames; });
    records[0].settings.channels[6].pan.pan.set (20.0f);
    for (int i = 1; i < 32; ++i)
        records.emplace_back().deviceId = i;

    // The record is looked up again by index, since a reference taken before the growth would
    // dangle.
    records[0].wireless.zeroFrameRequested();
    EXPECT_EQ (zeroFrames, 1);
    EXPECT_EQ (records[0].settings.channels[6].pan.pan.get(), 20.0f);
    EXPECT_EQ (records[31].deviceId, 31);
}

// Fixes the order of deletion inside a record: both inputs go before the device. Reordering the
// owning members or their clean-up can break this.
TEST_F (DeviceStateTest, DeletesSecondInputThenInputThenDevice)
{
    // Declared outside the block, so it is still alive when the record's objects write to it.
    DeletionLog log;
    {
        DeviceState r;
        r.device = std::make_unique<LoggedDevice> (registry, log);
        r.input = std::make_unique<LoggedEndpoint> (registry, log, "input");
        r.input2 = std::make_unique<LoggedEndpoint> (registry, log, "input2");
    }
    // Comparing the whole list also catches an object that was deleted twice or not at all.
    EXPECT_EQ (log.order, (std::vector<std::string> { "input2", "input", "device" }));
}

// The storage root equals the volume path in pads mode (2) and is empty otherwise;
// storageAvailable tells whether the root is non-empty.
TEST (BrozelConsoleState, StorageRootFollowsThePadsVolume)
{
    const TransferModeType consoleFolder { 1 }, padsFolder { 2 };
    struct Case
    {
        const char* label;
        TransferModeType mode;
        const char* volumePath;
        const char* root;
    };
    const Case cases[] = {
        { "pads folder", padsFolder, "/media/u/CONSOLE/pads", "/media/u/CONSOLE/pads" },
        { "console folder", consoleFolder, "/media/u/CONSOLE/Dravel", "" },
        { "pads mode, no volume", padsFolder, "", "" },
        { "no mode", TransferModeType {}, "/media/u/CONSOLE/pads", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new state for each case starts both counters and both properties afresh.
        BrozelConsoleState console;
        int rootChanges = 0, availableChanges = 0;
        console.storageRoot.changed.connect ([&] (const juce::String&) { ++rootChanges; });
        console.storageAvailable.changed.connect ([&] (bool) { ++availableChanges; });

        // The path alone yields no root while the mode is still unset. In the first case the root
        // therefore changes once, from empty to the pads path, when the mode becomes 2.
        console.volumePath.set (c.volumePath);
        console.transferModeType.set (c.mode);

        EXPECT_EQ (console.storageRoot.get(), c.root);
        // The first character of the expected root is zero only for an empty string, so this reads
        // as "a root is expected".
        EXPECT_EQ (console.storageAvailable.get(), *c.root != 0);
        // Cases without a root must stay silent: setting the path and the mode may not announce a
        // root that is still empty.
        EXPECT_EQ (rootChanges, *c.root != 0 ? 1 : 0);
        EXPECT_EQ (availableChanges, *c.root != 0 ? 1 : 0);
    }
}

// After a move the derived root must follow the new record's own mode and path. Here the mode is
// set before the path, the reverse of the previous test.
TEST (BrozelConsoleState, RelationHoldsInAMovedRecord)
{
    BrozelConsoleState source;
    source.transferModeType.set (TransferModeType { 2 });
    source.volumePath.set ("/media/u/CONSOLE/pads");

    BrozelConsoleState moved (std::move (source));
    EXPECT_EQ (moved.storageRoot.get(), "/media/u/CONSOLE/pads");
    EXPECT_TRUE (moved.storageAvailable.get());

    // Connected after the move, so it counts only what the moved state does itself.
    int availableChanges = 0;
    moved.storageAvailable.changed.connect ([&] (bool) { ++availableChanges; });
    // Leaving pads mode clears the root though the path is still set, and availability drops once.
    moved.transferModeType.set (TransferModeType { 1 });
    EXPECT_EQ (moved.storageRoot.get(), "");
    EXPECT_FALSE (moved.storageAvailable.get());
    EXPECT_EQ (availableChanges, 1);

    // In mode 1 the new path gives no root; returning to mode 2 picks up this latest path, which
    // makes the second change of availability.
    moved.volumePath.set ("/media/v/pads");
    moved.transferModeType.set (TransferModeType { 2 });
    EXPECT_EQ (moved.storageRoot.get(), "/media/v/pads");
    EXPECT_EQ (availableChanges, 2);
}
