/*
 * Checks that a Brozel object mirrors a console reached over a scripted HID device. The
 * ScriptedConsole keeps its state in a tree and counts the changes it applies, so a test can alter
 * either side and look at the other. Linking runs a full sync in which the console's values win;
 * after it, changes travel both ways until the link is switched off. Everything moves on the
 * message loop, so tests must run it before checking.
 */
#include <support/ConsoleFixture.h>
#include "HidTestFixture.h"

#include <hid/Brozel.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <support/MessageLoop.h>
#include <support/ScriptedConsole.h>
#include <support/VolumeFixture.h>
#include <sync/Identifiers.h>

using namespace hidtest;
using namespace testsupport;
using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;

namespace
{
// The console answers on the plugged device while the object under test finds that device through
// the registry by its id. Nothing is linked until a test calls linkUp.
class BrozelTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        auto d = describe (console, "DECK1");
        d.outputReportLength = 256;
        // The device is plugged in before the registry is made, and its pointer kept because the
        // scripted console talks through it.
        consoleDevice = &system.plug (d);
        makeRegistry();
        consoleId = makeHidDeviceId (maker, console, "DECK1");
        auto fixtureTree = makeConsoleFixture();
        ASSERT_TRUE (fixtureTree.isValid());
        peer = std::make_unique<testsupport::ScriptedConsole> (*consoleDevice, fixtureTree);
        device = std::make_unique<Brozel> (&client, *registry, &volumes);
        device->targetDeviceId.set (consoleId);
    }

    void TearDown() override
    {
        // The mirror goes first, while the console it may still be linked to exists. Both resets
        // do nothing if SetUp stopped before creating them.
        device.reset();
        peer.reset();
    }

    // Waits up to ten seconds for the sync, then runs the loop 200 ms more so that a stray write
    // after it is counted before a test looks.
    bool linkUp()
    {
        device->enabled.set (true);
        const bool arrived = runMessageLoopUntil ([this] { return device->synced.get(); }, 10000);
        runMessageLoopFor (200);
        return arrived;
    }

    bool linkDown()
    {
        device->enabled.set (false);
        runMessageLoopFor (100);
        return ! device->synced.get();
    }

    // A ValueTree refers to shared data, so setting a property on the returned node changes the
    // console's own state.
    juce::ValueTree consoleNode (const juce::Identifier& type, int n = 0) { return nthOfType (peer->state, type, n); }
    juce::ValueTree transmitterNode() { return consoleNode (IDs::RADIO).getChildWithName (IDs::RADIOTX); }

    // Declared ahead of volumes, which is built from its paths; the client and volumes in turn
    // precede the device that holds pointers to them.
    testsupport::VolumeFixture volumeFixture;
    platform::LinuxVolumeSystem volumes { volumeFixture.mountInfo(), volumeFixture.sysfs(),
                                          [] (const juce::StringArray&) { return true; } };
    ScriptedHidDevice* consoleDevice = nullptr;
    int consoleId = 0;
    SyncMultiClient client;
    std::unique_ptr<testsupport::ScriptedConsole> peer;
    std::unique_ptr<Brozel> device;
};
} // namespace

TEST_F (BrozelTest, AfterTheFullSyncEveryRecordIsTheConsolesAndNothingWasSent)
{
    device->emergencyMuteActive.set (true); // before the first sync: stays on this side
    // Differs from the console's value, so the check after the sync proves that the local value
    // was replaced.
    device->channels[3].highPass.frequency.set (150.0f);
    runMessageLoopFor (50);

    ASSERT_TRUE (linkUp());
    EXPECT_EQ (peer->changesApplied, 0) << "the bridges switched on without writing to the console";
    EXPECT_EQ (peer->received.size(), 1u) << "only the full-sync request";

    for (size_t n = 0; n < device->channels.size(); ++n)
    {
        SCOPED_TRACE (n);
        const auto& channel = device->channels[n];
        EXPECT_NEAR (channel.highPass.frequency.get(), fixture::hpfFrequencyHz, 1e-3);
        EXPECT_EQ (channel.enhancers.depth.get(), fixture::depthPercent);
        EXPECT_NEAR (channel.processing.noiseGate.get().holdS, 0.5f, 1e-5);
    }
    EXPECT_NEAR (device->hostedChannel.deesser.threshold.get(), fixture::deesserThresholdDb, 1e-3);

    for (size_t n = 0; n < device->sources.size(); ++n)
    {
        SCOPED_TRACE (n);
        const auto& source = device->sources[n];
        // The gain differs by input, so a source attached to the wrong input would show a wrong
        // number.
        EXPECT_EQ (source.digitalGain.get(), fixture::digitalGainBase + Brozel::sourceInputIndices[n]);
        EXPECT_EQ (source.level.get(), 0.5f);
        EXPECT_TRUE (source.power.get());
    }
    EXPECT_EQ (device->hostedSource.digitalGain.get(), fixture::digitalGainBase + 9);
    EXPECT_EQ (device->hostedSource.usbHostOnUsb2.get(), fixture::usbHostOnUsb2);

    EXPECT_EQ ((int) device->eqParamModes.high.get(), 1);
    EXPECT_EQ ((int) device->eqParamModes.mid.get(), 2);

    EXPECT_TRUE (device->presenterMode.get());
    EXPECT_FALSE (device->emergencyMuteActive.get());
    EXPECT_EQ ((int) device->txDeviceType.get(), fixture::txDeviceType);
    EXPECT_EQ ((int) device->txGainAssist.get(), fixture::txGainAssist);
    EXPECT_TRUE (device->txPad.get());
}

TEST_F (BrozelTest, MirrorsFollowBothWaysWithoutEcho)
{
    ASSERT_TRUE (linkUp());

    int presenterChanges = 0;
    // Connected after the sync so that its changes are not counted. The scoped connection ends
    // with the test, before the counter it refers to is gone.
    sigslot::scoped_connection c = device->presenterMode.changed.connect ([&] (bool) { ++presenterChanges; });
    device->presenterMode.set (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! (bool) consoleNode (IDs::SYSTEM)[IDs::presenterMode]; }));
    // Leaves time for an echo to return; one would raise the count above 1.
    runMessageLoopFor (100);
    EXPECT_EQ (presenterChanges, 1);

    device->txGainAssist.set (static_cast<WirelessDeviceTypes::GainAssistMode> (2));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) transmitterNode()[IDs::txGainAssist] == 2; }));

    // the transmitter's type follows only while one is connected
    transmitterNode().setProperty (IDs::txConnected, false, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) device->txDeviceType.get() == -1; }));
    transmitterNode().setProperty (IDs::txDeviceType, 7, nullptr);
    runMessageLoopFor (100);
    EXPECT_EQ ((int) device->txDeviceType.get(), -1);
    transmitterNode().setProperty (IDs::txConnected, true, nullptr);
    // The 7 set while disconnected was ignored, and connecting alone must now bring it over.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) device->txDeviceType.get() == 7; }));

    consoleNode (IDs::EMERGENCYMUTE).setProperty (IDs::emergencyMuteActive, true, nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return device->emergencyMuteActive.get(); }));
}

TEST_F (BrozelTest, EachResyncRebuildsFromTheConsole)
{
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE (cycle);
        ASSERT_TRUE (linkUp());
        ASSERT_TRUE (linkDown());

        // changes while unsynced stay here; the console moves on meanwhile
        const auto appliedBefore = peer->changesApplied;
        device->channels[0].deesser.threshold.set (-10.0f);
        device->sources[0].level.set (0.9f);
        device->presenterMode.set (! device->presenterMode.get());
        device->eqParamModes.low.set (static_cast<DeckSyncTypes::EqParam::EQParamMode> (2));
        // The console gets 1.0 in the first round and 0.5 in the second. The last sync must
        // therefore bring the frequency for 0.5, which is the fixture's own.
        consoleNode (IDs::CHANNEL, 0).setProperty (IDs::hpfFrequency, 1.0 - 0.5 * cycle, nullptr);
        runMessageLoopFor (100);
        EXPECT_EQ (peer->changesApplied, appliedBefore);
    }

    ASSERT_TRUE (linkUp());
    const auto& channel = device->channels[0];
    EXPECT_NEAR (channel.deesser.threshold.get(), fixture::deesserThresholdDb, 1e-3);
    EXPECT_NEAR (channel.highPass.frequency.get(), fixture::hpfFrequencyHz, 1e-3);
    EXPECT_EQ (device->sources[0].level.get(), 0.5f);
    // Compared with the console's present value, since the local one was flipped while unsynced.
    EXPECT_EQ (device->presenterMode.get(), (bool) consoleNode (IDs::SYSTEM)[IDs::presenterMode]);
    EXPECT_EQ ((int) device->eqParamModes.low.get(), 0);

    // and the bridges are live again
    device->channels[0].deesser.threshold.set (-30.0f);
    // The console stores the threshold on a scale of its own, where -30 is 0.5; the tolerance
    // allows for rounding in the conversion.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs ((double) consoleNode (IDs::CHANNEL, 0)[IDs::deesserThreshold] - 0.5) < 1e-6; }));
}
