/*
 * Checks the bridges that keep application records in step with a console's property tree. A test
 * builds a record, binds it with a bridge over the rig's client, and then changes one side and
 * watches the other. Enabling comes first: it loads the console's values into the record without
 * sending anything, and only then do changes travel. Traffic passes through the message loop, so
 * tests wait for an expected effect and let the loop run a little longer before claiming that
 * nothing more happened. Outgoing traffic is judged by the rig's change counter, and the console
 * tree itself shows what arrived.
 */
#include <support/ConsoleFixture.h>

#include <hid/ChannelSyncTreeBridge.h>
#include <hid/ConsoleTransmitterProperties.h>
#include <hid/GuiSyncTreeBridge.h>
#include <hid/SourceSyncTreeBridge.h>
#include <hid/Usb2HostedSyncTreeBridge.h>
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>
#include <support/PropertyChangeLog.h>
#include <sync/Identifiers.h>
#include <sync/Pad.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;
using testsupport::PropertyChangeLog;
using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;

namespace
{
// Members are destroyed in reverse order, so the rig goes before the console tree it was built
// from. The rig exists only after SetUp, which is why tree() and sent() must not be used in a
// member initialiser.
struct ConsoleBridgesTest : ::testing::Test
{
    juce::ValueTree console = makeConsoleFixture();
    std::unique_ptr<testsupport::ConsoleRig> rig;

    void SetUp() override
    {
        // The ASSERT forms stop the set-up here, and GoogleTest then skips the test body, so no
        // test runs on an invalid tree or an unconnected rig.
        ASSERT_TRUE (console.isValid());
        rig = std::make_unique<testsupport::ConsoleRig> (console);
        ASSERT_TRUE (rig->connect());
    }

    SyncTree* tree() { return &rig->client; }
    juce::ValueTree channelNode (int n) { return nthOfType (console, IDs::CHANNEL, n); }
    juce::ValueTree inputNode (int n) { return nthOfType (console, IDs::INPUTSOURCE, n); }
    juce::ValueTree mixNode (int n) { return nthOfType (console, IDs::MIX, n); }
    size_t sent() const { return rig->changesSentByClient(); }
    // Gives messages in flight 60 ms to arrive. Tests that expect no effect need such a fixed
    // wait, because there is no event to wait for.
    static void settle() { runMessageLoopFor (60); }

    /** Sets a property on the console's side and waits until the client has it. */
    void consoleSets (juce::ValueTree n, const juce::Identifier& name, const juce::var& value)
    {
        // The count is taken before the change so that the wait ends on this change and not on an
        // earlier one. Setting a property to the value it already holds makes a ValueTree report
        // nothing, so a caller needs a new value to cause any traffic.
        const auto before = rig->peer.sentToClient.size();
        n.setProperty (name, value, nullptr);
        runMessageLoopUntil ([&] { return rig->peer.sentToClient.size() > before; });
        // The peer having sent the change does not mean that the client has handled it; the extra
        // time lets it reach the bridge and the record, and lets any echo show up.
        settle();
    }
};

/** The stored value of a gain (linear) parameter. */
double linear (double value, double min, double max) { return (value - min) / (max - min); }
} // namespace

TEST (ConsoleRecords, FreshRecordsHoldTheirConstructionValues)
{
    const ConsoleSourceSettings source;
    // Another test relies on this default: a record that still holds 65535 was not given a USB
    // host value by its bridge.
    EXPECT_EQ (source.usbHostOnUsb2.get(), 65535);
    EXPECT_EQ (source.level.get(), 0.0f);
    EXPECT_FALSE (source.power.get() || source.mixLink.get() || source.phaseFlip.get());
    // The bitwise OR of the four integers is 0 only if each one is 0, so a single comparison
    // covers them all.
    EXPECT_EQ (source.digitalGain.get() | source.instrumentGain.get() | source.microphoneGain.get() | source.microphoneType.get(), 0);

    const ConsoleChannelSettings channel;
    EXPECT_EQ (channel.highPass.frequency.get(), 70.0f);
    EXPECT_EQ (channel.highPass.slope.get(), 12.0f);
    EXPECT_EQ (channel.eq.lowFrequency.get(), 100.0f);
    EXPECT_EQ (channel.eq.midFrequency.get(), 400.0f);
    EXPECT_EQ (channel.eq.highFrequency.get(), 10000.0f);
    EXPECT_EQ (channel.eq.lowQ.get(), 0.3f);
    EXPECT_EQ (channel.eq.midQ.get(), 0.5f);
    EXPECT_EQ (channel.eq.highQ.get(), 0.3f);
    EXPECT_EQ (channel.deesser.threshold.get(), -20.0f);
    EXPECT_EQ (channel.deesser.ratio.get(), 3.0f);
    EXPECT_EQ (channel.deesser.attack.get(), 0.7f);
    EXPECT_EQ (channel.deesser.release.get(), 210.0f);
    EXPECT_EQ (channel.deesser.frequency.get(), 5000.0f);
    EXPECT_EQ (channel.pan.pan.get(), 0.5f);
    EXPECT_EQ (channel.pan.left.get(), 0.0f);
    EXPECT_EQ (channel.pan.right.get(), 1.0f);
    EXPECT_EQ (channel.enhancers.version, 1);
}

//==============================================================================
TEST_F (ConsoleBridgesTest, ChannelBridgeTakesTheConsolesValuesWhenEnabledAndWritesNothing)
{
    // The preset values make the direction of the first transfer visible: 123 Hz has to survive
    // construction and then give way to the console's frequency once the bridge is enabled.
    ConsoleChannelSettings record;
    record.highPass.frequency.set (123.0f);
    record.enhancers.depth.set (90);
    record.enhancers.bypassProcessing.set (false);

    ChannelSyncTreeBridge bridge (tree(), record, 2);
    settle();
    EXPECT_EQ (record.highPass.frequency.get(), 123.0f) << "construction binds nothing";

    // Counted after construction has settled, so the comparison below covers enabling alone. If
    // enabling wrote the record's presets out, a freshly started application would overwrite the
    // console's settings.
    const auto before = sent();
    bridge.enabled.set (true);
    settle();
    EXPECT_EQ (sent(), before);

    EXPECT_NEAR (record.highPass.frequency.get(), fixture::hpfFrequencyHz, 1e-3);
    EXPECT_EQ (record.enhancers.depth.get(), fixture::depthPercent);
    EXPECT_TRUE (record.enhancers.bypassProcessing.get()) << "the console's bypass is the record's, not inverted";
    EXPECT_NEAR (record.deesser.threshold.get(), fixture::deesserThresholdDb, 1e-3);
    EXPECT_EQ (record.pan.pan.get(), (float) fixture::channelPan);
    EXPECT_FALSE (record.eq.midOn.get());
    EXPECT_TRUE (record.eq.lowOn.get());
    EXPECT_NEAR (record.eq.midFrequency.get(), 400.0f, 1e-2);

    // The gate's parameters form one structure in the record, while the console stores them as
    // separate properties; the bridge assembles them and converts the units, here to seconds and
    // dB.
    const auto gate = record.processing.noiseGate.get();
    EXPECT_TRUE (gate.enabled);
    EXPECT_NEAR (gate.holdS, 0.5f, 1e-5);
    EXPECT_NEAR (gate.rangeDb, fixture::noiseGateRangeDb, 1e-3);
    EXPECT_NEAR (gate.thresholdDb, -45.0f, 1e-3);

    const auto compressor = record.processing.compressor.get();
    EXPECT_EQ (compressor.generation, 2);
    EXPECT_TRUE (compressor.enabled);
    EXPECT_NEAR (compressor.v2Ratio, 2.0f, 1e-4);
    EXPECT_NEAR (compressor.v2ReleaseMs, 21.0f, 1e-3);
    // With generation 2 the console's ratio lands in the v2 field, and the v1 field stays at 0.
    EXPECT_EQ (compressor.v1Ratio, 0.0f);

    EXPECT_TRUE (record.processing.veylaExciter.get().enabled);
    EXPECT_TRUE (record.processing.dunmor.get().enabled);
    EXPECT_NEAR (record.processing.veylaExciter.get().harmonicsPercent, fixture::veylaMixPercent, 1e-3);
}

TEST_F (ConsoleBridgesTest, ChannelChangesTravelOnceInEachDirection)
{
    ConsoleChannelSettings record;
    ChannelSyncTreeBridge bridge (tree(), record, 2);
    bridge.enabled.set (true);
    settle();

    // One change on the record's side, with the single console property it may touch and the
    // normalised value expected there.
    struct Case
    {
        const char* what;
        std::function<void()> change;
        juce::Identifier property;
        double stored;
    };

    // The stored values follow each parameter's own scale: -30 dB in -60 to 0 is stored as 0.5,
    // depth 42 as 0.42, and 200 Hz, the top of the high-pass range, as 1.0. The gate cases copy
    // the whole structure, alter one field and set it back, so they also prove that the unchanged
    // fields are not sent again.
    const Case cases[] {
        { "de-esser threshold -30 dB", [&] { record.deesser.threshold.set (-30.0f); }, IDs::deesserThreshold, linear (-30, -60, 0) },
        { "depth 42", [&] { record.enhancers.depth.set (42); }, IDs::channelDepth, 0.42 },
        { "bypass off", [&] { record.enhancers.bypassProcessing.set (false); }, IDs::channelBypassProcessing, 0.0 },
        { "gate hold 0.25 s", [&] { auto g = record.processing.noiseGate.get(); g.holdS = 0.25f; record.processing.noiseGate.set (g); },
          IDs::noiseGateHold, fixture::holdStored (250.0) },
        { "gate range -100 dB", [&] { auto g = record.processing.noiseGate.get(); g.rangeDb = -100.0f; record.processing.noiseGate.set (g); },
          IDs::noiseGateRange, 0.0 },
        { "high-pass 65 Hz to 200 Hz", [&] { record.highPass.frequency.set (200.0f); }, IDs::hpfFrequency, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The log and the counter start afresh in each pass, so a case is charged only with its
        // own changes.
        PropertyChangeLog log (channelNode (2));
        const auto before = sent();

        c.change();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! log.names.empty(); }));
        // The wait above ends at the first property change. This extra time lets a second property
        // or a repeated send arrive, which the exact comparisons below would then catch.
        settle();

        EXPECT_EQ (log.names, std::vector<juce::Identifier> { c.property });
        EXPECT_EQ (sent() - before, 1u);
        EXPECT_NEAR ((double) channelNode (2)[c.property], c.stored, 1e-6);
    }

    // and nothing came back to change the record again
    EXPECT_NEAR (record.deesser.threshold.get(), -30.0f, 1e-4);
    EXPECT_EQ (record.enhancers.depth.get(), 42);
    EXPECT_NEAR (record.processing.noiseGate.get().holdS, 0.25f, 1e-5);
}

TEST_F (ConsoleBridgesTest, ConsoleChangesReachTheProcessingRecords)
{
    ConsoleChannelSettings record;
    ChannelSyncTreeBridge bridge (tree(), record, 4);
    bridge.enabled.set (true);
    settle();
    auto channel = channelNode (4);

    // The fixture's helper takes milliseconds and the record holds seconds, so 1000.0 has to come
    // back as 1.0.
    consoleSets (channel, IDs::noiseGateHold, fixture::holdStored (1000.0));
    EXPECT_NEAR (record.processing.noiseGate.get().holdS, 1.0f, 1e-5);

    // Stored 1.0 is the top of the range, 0 dB; the opposite end, stored 0.0, is the -100 dB used
    // in the test of outgoing changes.
    consoleSets (channel, IDs::noiseGateRange, 1.0);
    EXPECT_NEAR (record.processing.noiseGate.get().rangeDb, 0.0f, 1e-5);

    // 0.999 of 100 percent is 99.9, and the expected 99 shows that the fraction is cut off and not
    // rounded up to 100.
    consoleSets (channel, IDs::channelDepth, (double) 0.999f);
    EXPECT_EQ (record.enhancers.depth.get(), 99);

    // A single console switch, ostrelOn, drives two separate records. Each must announce the
    // change exactly once, so the two counters are kept apart.
    int veylaChanges = 0, dunmorChanges = 0;
    // The scoped connections are declared after the counters they capture by reference, so they
    // disconnect before the counters go out of scope.
    sigslot::scoped_connection a = record.processing.veylaExciter.changed.connect ([&] (VeylaExciterParams) { ++veylaChanges; });
    sigslot::scoped_connection b = record.processing.dunmor.changed.connect ([&] (DunmorParams) { ++dunmorChanges; });
    consoleSets (channel, IDs::ostrelOn, false);
    EXPECT_FALSE (record.processing.veylaExciter.get().enabled);
    EXPECT_FALSE (record.processing.dunmor.get().enabled);
    EXPECT_EQ (veylaChanges, 1);
    EXPECT_EQ (dunmorChanges, 1);
}

TEST_F (ConsoleBridgesTest, FirstGenerationCompressorIgnoresTheConsolesSecondGenerationFields)
{
    ConsoleChannelSettings record;
    ChannelSyncTreeBridge bridge (tree(), record, 1);
    bridge.enabled.set (true);
    settle();

    // an application change in the first generation still sends the second generation's floats
    auto mode1 = record.processing.compressor.get();
    // The record was loaded from the console first, so only the generation and the two ratios
    // differ from what the console already holds.
    mode1.generation = 1;
    mode1.v1Ratio = 8.0f;
    mode1.v2Ratio = 3.0f; // square curve 1.5 .. 4.5: stored sqrt (0.5)
    record.processing.compressor.set (mode1);
    // Waits for the stored value itself, about 0.7071: 1.5 + 3.0 * 0.5 = 3.0, and the root of 0.5
    // is what the console keeps. The tolerance allows for float rounding on the way.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return std::abs ((double) channelNode (1)[IDs::compressorRatio] - std::sqrt (0.5)) < 1e-6; }));

    // Connected only after the application's own change has gone out, so the counter sees nothing
    // but what the console causes.
    int changes = 0;
    sigslot::scoped_connection c = record.processing.compressor.changed.connect ([&] (CompressorParams) { ++changes; });
    // Stored 1.0 would mean a ratio of 4.5 in the second generation. While the record is in the
    // first generation this must neither raise a signal nor replace the 3.0 it holds.
    consoleSets (channelNode (1), IDs::compressorRatio, 1.0);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (record.processing.compressor.get().v2Ratio, 3.0f);

    consoleSets (channelNode (1), IDs::compressorOn, false);
    EXPECT_EQ (changes, 1) << "the switch counts in every generation";
    EXPECT_FALSE (record.processing.compressor.get().enabled);
}

TEST_F (ConsoleBridgesTest, AdvancedProcessingRefreshesTheGroupsAndDisablingStopsBothWays)
{
    ConsoleChannelSettings record;
    ChannelSyncTreeBridge bridge (tree(), record, 0);
    bridge.enabled.set (true);
    settle();

    // Writing to value directly goes round set(), so no change signal is raised and the bridge
    // sends nothing. The record now differs from the console, which gives the refresh something to
    // repair.
    record.highPass.frequency.value = 150.0f; // out of step, without telling anyone
    record.pan.pan.value = 0.9f;
    // Negating the current value makes this a real change whatever the console had loaded. The
    // checks follow without running the message loop, so the refresh has to happen inside this
    // set() call.
    record.enhancers.advancedProcessing.set (! record.enhancers.advancedProcessing.get());
    EXPECT_NEAR (record.highPass.frequency.get(), fixture::hpfFrequencyHz, 1e-3);
    EXPECT_EQ (record.pan.pan.get(), (float) fixture::channelPan);

    bridge.enabled.set (false);
    settle();
    // Taken after disabling has settled, so the count covers only the three record changes that
    // follow: two single values and one field inside a structure.
    const auto before = sent();
    record.deesser.threshold.set (-5.0f);
    record.enhancers.depth.set (3);
    auto gate = record.processing.noiseGate.get();
    gate.holdS = 1.5f;
    record.processing.noiseGate.set (gate);
    settle();
    EXPECT_EQ (sent(), before);

    // The other direction: the console moves the frequency to the top of its range and switches
    // the gate off, and the record has to keep what it had before the bridge was disabled.
    channelNode (0).setProperty (IDs::hpfFrequency, 1.0, nullptr);
    channelNode (0).setProperty (IDs::noiseGateOn, false, nullptr);
    settle();
    EXPECT_NEAR (record.highPass.frequency.get(), fixture::hpfFrequencyHz, 1e-3);
    EXPECT_TRUE (record.processing.noiseGate.get().enabled);
}

//==============================================================================
TEST_F (ConsoleBridgesTest, SourceBridgeTakesTheConsolesValuesAndKeepsTheAnchor)
{
    ConsoleSourceSettings record;
    record.level.set (0.1f);
    record.power.set (false);
    // Held by pointer so that the test can destroy the bridge while the record it refers to lives
    // on.
    auto bridge = std::make_unique<SourceSyncTreeBridge> (tree(), record, 7, true);
    settle();

    const auto before = sent();
    bridge->enabled.set (true);
    settle();
    EXPECT_EQ (sent(), before);

    EXPECT_EQ (record.level.get(), 0.5f);
    EXPECT_TRUE (record.power.get()) << "any non-zero power is on";
    EXPECT_TRUE (record.phaseFlip.get());
    // The fixture's gain depends on the input number, so a bridge bound to the wrong input would
    // load a different value.
    EXPECT_EQ (record.digitalGain.get(), fixture::digitalGainBase + 7);
    EXPECT_EQ (record.microphoneType.get(), fixture::microphoneType);

    record.level.set (0.7f);
    // Level and anchor share one text property, so writing a level means writing the anchor too.
    // The level becomes 0.7 and the 0.25 after the bar has to be kept.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return mixNode (70)[IDs::mixLevelWithAnchor].toString() == "0.7|0.25"; }));

    record.power.set (false);
    // A missing property also converts to 0, so the type is checked first: switching off must
    // write an integer 0.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return inputNode (7)[IDs::inputPower].isInt() && (int) inputNode (7)[IDs::inputPower] == 0; }));

    // Types 0 and 12 are written as they are, while 13 and -2, one step beyond what is accepted,
    // become -1. The second pair finds the -1 left by the first, so the change to 12 is the one
    // that shows the value moving again.
    for (const auto& [type, written] : { std::pair { 13, -1 }, { -1, -1 }, { 12, 12 }, { -2, -1 }, { 0, 0 } })
    {
        SCOPED_TRACE (type);
        record.microphoneType.set (type);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) inputNode (7)[IDs::inputMicrophoneType] == written; }));
    }

    // torn down before its members go: nothing is written afterwards
    bridge.reset();
    settle();
    // The count is read after the loop has run, so messages still under way from the loop above
    // are not mistaken for writes by a destroyed bridge.
    const auto afterDestruction = sent();
    record.level.set (0.2f);
    record.digitalGain.set (1);
    settle();
    EXPECT_EQ (sent(), afterDestruction);
}

TEST_F (ConsoleBridgesTest, InputNineIsBoundByTwoRecords)
{
    // Two records bound to the same input must each load its values and follow its later changes
    // independently.
    ConsoleSourceSettings slotSix, hosted;
    SourceSyncTreeBridge source (tree(), slotSix, 9, true);
    Usb2HostedSyncTreeBridge hostedBridge (tree(), hosted, 9);
    source.enabled.set (true);
    hostedBridge.enabled.set (true);
    settle();

    EXPECT_EQ (slotSix.digitalGain.get(), fixture::digitalGainBase + 9);
    EXPECT_EQ (hosted.digitalGain.get(), fixture::digitalGainBase + 9);
    EXPECT_EQ (hosted.usbHostOnUsb2.get(), fixture::usbHostOnUsb2);
    EXPECT_EQ (slotSix.usbHostOnUsb2.get(), 65535) << "only the hosted source carries the USB host value";

    slotSix.digitalGain.set (40);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) inputNode (9)[IDs::inputDigitalGain] == 40; }));
    // the console sends nothing back for its client's own change, so the second record stays until
    // the console itself changes the value
    consoleSets (inputNode (9), IDs::inputDigitalGain, 41);
    EXPECT_EQ (slotSix.digitalGain.get(), 41);
    EXPECT_EQ (hosted.digitalGain.get(), 41);
}

//==============================================================================
TEST_F (ConsoleBridgesTest, EqModeBridge)
{
    using Mode = DeckSyncTypes::EqParam::EQParamMode;
    EqParamModes modes;
    // Low is set to 3 before the bridge exists and high to 2 while it is disabled, so both differ
    // from the console when it is enabled.
    modes.low.set (static_cast<Mode> (3));
    GuiSyncTreeBridge bridge (tree(), modes);
    auto gui = console.getChildWithName (IDs::GUI);

    // disabled: changes stay on their side
    modes.high.set (static_cast<Mode> (2));
    consoleSets (gui, IDs::eqParamModeLow, 1);
    // Neither side has moved the other: the console keeps 1 although the record's high mode is 2,
    // and the record keeps 3 although the console's low mode is now 1.
    EXPECT_EQ ((int) gui[IDs::eqParamModeHigh], 1);
    EXPECT_EQ ((int) modes.low.get(), 3);

    const auto before = sent();
    bridge.enabled.set (true);
    settle();
    EXPECT_EQ (sent(), before);
    // Enabling replaces the local 2 and 3 with the console's 1 and 1; the console wins and, as the
    // count shows, hears nothing back.
    EXPECT_EQ ((int) modes.high.get(), 1);
    EXPECT_EQ ((int) modes.mid.get(), 2);
    EXPECT_EQ ((int) modes.low.get(), 1);

    PropertyChangeLog log (gui);
    modes.mid.set (static_cast<Mode> (0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! log.names.empty(); }));
    settle();
    EXPECT_EQ (log.names, std::vector<juce::Identifier> { IDs::eqParamModeMid });

    // A change that comes from the console must not be echoed, otherwise the two sides could keep
    // answering each other. The counter therefore has to stand still while the record takes the
    // new mode.
    const auto beforeConsoleChange = sent();
    consoleSets (gui, IDs::eqParamModeMid, 2);
    EXPECT_EQ ((int) modes.mid.get(), 2);
    EXPECT_EQ (sent(), beforeConsoleChange);
}

// The short constructor forms fix the identifier, the child index and the default of their type.
TEST_F (ConsoleBridgesTest, ShortFormsFixIdentifierChildIndexAndDefault)
{
    const std::vector<juce::Identifier> transmitter { IDs::RADIO, IDs::RADIOTX };
    // Both properties get the same path, so only the value type in the template argument can have
    // selected the different names checked below.
    SyncProperty<WirelessDeviceTypes::GainAssistMode> gainAssist (tree(), transmitter);
    SyncProperty<WirelessMicrophoneType> deviceType (tree(), transmitter);
    SyncSignal<DeckSyncTypes::Pad::TransportIds> transport (tree(), 3, { IDs::SOUNDPADS, IDs::PAD });

    EXPECT_EQ (gainAssist.getName(), IDs::txGainAssist);
    EXPECT_EQ (deviceType.getName(), IDs::txDeviceType);
    EXPECT_EQ (transport.getName(), IDs::padTransportReqSignal);

    // Without an explicit index the property forms use child 0, while the signal keeps the 3 it
    // was given, since a pad is one of several children.
    EXPECT_EQ (gainAssist.getChildIndex(), 0);
    EXPECT_EQ (deviceType.getChildIndex(), 0);
    EXPECT_EQ (transport.getChildIndex(), 3);

    EXPECT_EQ ((int) gainAssist.getDefaultValue(), 0);
    EXPECT_EQ ((int) deviceType.getDefaultValue(), 0);
    EXPECT_EQ ((int) transport.getDefaultValue(), 0);
}
