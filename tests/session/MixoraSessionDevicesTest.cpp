/*
 * Follows a device as it is attached to a channel slot, goes missing and returns, and checks which
 * side's settings win when the two are bound. Fake devices and a clock advanced by hand replace
 * hardware and real waiting: a test changes the fake, then calls reconcileDevices or timerCallback
 * to let the session act. Reconciling finds devices to attach, and the timer finishes or abandons
 * those still waiting. The binding rules are held in a table of cases, each run on its own rig.
 */
#include "MixoraSessionRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace session_test;

namespace
{
constexpr int micKind = 23;
constexpr std::uint16_t micProduct = 28;
const UID mic { 0x10, micKind };

// Fields other than these two keep their defaults, so two gates made with the same arguments
// compare equal.
NoiseGateParams gateWith (bool enabled, float threshold)
{
    NoiseGateParams g;
    g.enabled = enabled;
    g.thresholdDb = threshold;
    return g;
}
} // namespace

TEST (MixoraSessionDevices, ADeviceReadyAfterTwoSecondsGoesOnline)
{
    MixoraSessionRig rig;
    // False means the device is listed but not ready yet, so adding its channel leaves the slot
    // waiting and not connected.
    rig.devices.addDevice (mic, micProduct, false);
    rig.s().addChannel ({ mic, 1 });
    EXPECT_FALSE (rig.slot (0).connected.get());
    EXPECT_TRUE (rig.s().isWaitingForDevices());
    rig.now += 1000;
    // A tick with the device still not ready must leave it queued.
    rig.s().timerCallback();
    EXPECT_TRUE (rig.slot (0).waitingForDevice.get());

    const int before = rig.channelsChangedCount;
    rig.now += 1000;
    rig.devices.setReady (mic, true);
    rig.s().timerCallback();
    EXPECT_TRUE (rig.slot (0).connected.get());
    EXPECT_FALSE (rig.slot (0).waitingForDevice.get());
    // Going online is announced once, and in the same tick that binds the device.
    EXPECT_EQ (rig.channelsChangedCount, before + 1);
    EXPECT_FALSE (rig.s().isWaitingForDevices());
    EXPECT_TRUE (rig.s().pendingAttach.empty());
}

TEST (MixoraSessionDevices, ALeavingDeviceGoesOfflineAtTheNextTick)
{
    MixoraSessionRig rig;
    rig.plug (0x10, micKind, micProduct);
    ASSERT_TRUE (rig.slot (0).connected.get());
    rig.devices.removeDevice (mic);
    rig.devices.deviceListChanged (mic);
    // The notice alone changes nothing visible; it queues the slot, and the next tick finds the
    // device missing.
    EXPECT_TRUE (rig.slot (0).connected.get());
    EXPECT_TRUE (rig.s().isWaitingForDevices());
    rig.s().timerCallback();
    EXPECT_FALSE (rig.slot (0).connected.get());
    EXPECT_FALSE (rig.s().isWaitingForDevices());
    // Going offline has to silence the channel's strip in each of the mixes, not just in the
    // selected one.
    for (int m = 0; m < MixoraSession::numMixes; ++m)
        EXPECT_TRUE (rig.strip (0, m).mute.get());
}

TEST (MixoraSessionDevices, ADeviceNeverReadyIsGivenUpAfterFifteenSeconds)
{
    MixoraSessionRig rig;
    // The counter wraps after 4096 ms, so 15000 ms later it reads 10904, less than the start. The
    // waiting time must come from an unsigned difference, since comparing the raw values would go
    // wrong here.
    rig.now = 0xFFFFF000u;   // the tick counter wraps on the way
    rig.devices.addDevice (mic, micProduct, false);
    rig.s().addChannel ({ mic, 1 });
    rig.now += 15000;
    rig.s().timerCallback();
    EXPECT_TRUE (rig.slot (0).waitingForDevice.get());
    EXPECT_TRUE (rig.s().isWaitingForDevices());
    // The limit is exclusive: at exactly 15000 ms the device is still awaited, and one millisecond
    // more ends the wait.
    rig.now += 1;
    rig.s().timerCallback();
    EXPECT_FALSE (rig.slot (0).waitingForDevice.get());
    EXPECT_FALSE (rig.s().isWaitingForDevices());
    EXPECT_FALSE (rig.slot (0).connected.get());
}

TEST (MixoraSessionDevices, ResumeRebindsEveryOccupiedSlot)
{
    MixoraSessionRig rig;
    rig.plug (0x10, micKind, micProduct);
    rig.plug (0x11, micKind, micProduct);
    rig.suspended = true;
    rig.devices.removeDevice (mic);   // gone while asleep, without a word
    rig.suspended = false;
    // No tick is needed, because leaving the suspended state rebinds at once. The first slot finds
    // its device gone, and the second is bound again.
    EXPECT_FALSE (rig.slot (0).connected.get());
    EXPECT_TRUE (rig.slot (1).connected.get());
}

TEST (MixoraSessionDevices, NewlyOutdatedFirmwareUnbindsAtOnce)
{
    MixoraSessionRig rig;
    rig.plug (0x10, micKind, micProduct);
    ASSERT_TRUE (rig.slot (0).connected.get());
    rig.devices.outdated.insert (testsupport::FakeSessionDevices::key (mic));
    // The id belongs to none of the slots. The call serves to make the session look at its devices
    // again, and this is when it notices the outdated firmware.
    rig.devices.deviceRemoved (0x77);
    EXPECT_TRUE (rig.slot (0).updateAvailable.get());
    EXPECT_FALSE (rig.slot (0).connected.get());
    // The device is still present and ready, so an ordinary reconcile might queue it again; the
    // outdated state has to keep it out.
    rig.s().reconcileDevices();
    EXPECT_TRUE (rig.s().pendingAttach.empty());
}

namespace
{
struct BindingCase
{
    const char* name;
    std::function<void (MixoraSessionRig&)> run;
};

const BindingCase bindingCases[] = {
    { "a microphone of kinds 22 to 29 (not 51, 58, 62) takes its processing from the channel",
      [] (MixoraSessionRig& r) {
          auto& record = r.devices.addDevice (mic, micProduct);
          // The device starts with the gate on and the channel with it off, so the result shows
          // which side won. Later changes to the channel go on to the device.
          record.ostrelFx.noiseGate = gateWith (true, -10.0f);
          r.s().addChannel ({ mic, 1 });
          EXPECT_EQ (record.ostrelFx.noiseGate.get(), r.slot (0).noiseGate.get());
          EXPECT_FALSE (record.ostrelFx.noiseGate.get().enabled);
          auto g = r.slot (0).noiseGate.get();
          g.enabled = true;
          r.slot (0).noiseGate = g;
          EXPECT_TRUE (record.ostrelFx.noiseGate.get().enabled);
      } },
    { "kinds 30, 31 and products 51, 58, 62 take the device's blocks with the channel's enabled switches",
      [] (MixoraSessionRig& r) {
          // Kinds 24 and 26 lie in the range that takes its processing from the channel, so for
          // the last two entries the product number overrides the kind.
          for (auto [id, kind, product] : { std::tuple { 0x20, 30, 74 }, std::tuple { 0x21, 24, 51 }, std::tuple { 0x22, 26, 58 } })
          {
              auto& record = r.devices.addDevice ({ id, kind }, static_cast<std::uint16_t> (product));
              record.ostrelFx.noiseGate = gateWith (true, -33.0f);
              r.s().addChannel ({ { id, kind }, 1 });
          }
          for (int i = 0; i < 3; ++i)
          {
              SCOPED_TRACE (i);
              EXPECT_FLOAT_EQ (r.slot (i).noiseGate.get().thresholdDb, -33.0f);
              // The result is a mix of both sides: the threshold of -33 comes from the device,
              // while the switch stays off as in the channel.
              EXPECT_FALSE (r.slot (i).noiseGate.get().enabled);
          }
          // The link also works after binding, so a change made on the device reaches the channel
          // without another reconcile.
          r.devices.findDeviceState ({ 0x20, 30 })->ostrelFx.noiseGate = gateWith (true, -40.0f);
          EXPECT_FLOAT_EQ (r.slot (0).noiseGate.get().thresholdDb, -40.0f);
      } },
    { "a console takes its own blocks, enabled switches included",
      [] (MixoraSessionRig& r) {
          auto& record = r.devices.addDevice ({ 0x40, 1 }, 85);
          record.settings.channels[0].processing.noiseGate = gateWith (true, -21.0f);
          r.s().addChannel ({ { 0x40, 1 }, 1 });
          // The channel's own switch was off, so finding it on shows that a console's block is
          // taken whole.
          EXPECT_TRUE (r.slot (0).noiseGate.get().enabled);
          EXPECT_FLOAT_EQ (r.slot (0).noiseGate.get().thresholdDb, -21.0f);
      } },
    { "a console pair put in place of another leaves the old console's blocks alone",
      [] (MixoraSessionRig& r) {
          auto& first = r.devices.addDevice ({ 0x40, 1 }, 85);
          r.devices.addDevice ({ 0x41, 1 }, 85);
          first.settings.channels[5].processing.noiseGate = gateWith (true, -21.0f);
          r.s().addChannel ({ { 0x40, 1 }, 96 });
          // Both pairs use slot 4, so the second displaces the first. The slot has to let go of
          // the old console before its values change, or the new values would be written into that
          // console's block.
          r.s().addChannel ({ { 0x41, 1 }, 96 });
          EXPECT_EQ (r.slot (4).uid.get(), (ChannelUID { { 0x41, 1 }, 96 }));
          EXPECT_EQ (first.settings.channels[5].processing.noiseGate.get(), gateWith (true, -21.0f));
      } },
    { "a console's first input follows the gain its input type selects",
      [] (MixoraSessionRig& r) {
          auto& record = r.devices.addDevice ({ 0x40, 1 }, 85);
          auto& source = record.settings.sources[0];
          source.microphoneType = 1;
          source.microphoneGain = 30;
          source.digitalGain = 10;
          r.s().addChannel ({ { 0x40, 1 }, 1 });
          EXPECT_FLOAT_EQ (r.slot (0).inputLevelDB.get(), 30.0f);
          EXPECT_FLOAT_EQ (r.slot (0).inputLevelMaxDB, 76.0f);
          // Type 1 selects microphoneGain and type 0 digitalGain. Switching moves the level from
          // 30 to 10 at once, and from then on changes to the gain that is not selected are
          // ignored.
          source.microphoneType = 0;
          EXPECT_FLOAT_EQ (r.slot (0).inputLevelDB.get(), 10.0f);
          source.digitalGain = 12;
          EXPECT_FLOAT_EQ (r.slot (0).inputLevelDB.get(), 12.0f);
          source.microphoneGain = 44;
          EXPECT_FLOAT_EQ (r.slot (0).inputLevelDB.get(), 12.0f);
          // The console stores whole decibels, so 20.7 is cut to 20 and not rounded, and it goes
          // to the gain selected at the moment.
          r.slot (0).inputLevelDB = 20.7f;
          EXPECT_EQ (source.digitalGain.get(), 20);
      } },
    { "binding a microphone clears every console's primary flag; reconciling sets it on the first",
      [] (MixoraSessionRig& r) {
          auto& console = r.devices.addDevice ({ 0x40, 1 }, 85);
          // The console has no channel here, so its connected state and primary flag come from the
          // device list and not from the slots.
          r.s().reconcileDevices();
          EXPECT_TRUE (console.console.syncEnabled.get());
          EXPECT_TRUE (r.s().consoleConnected.get());
          r.plug (0x10, micKind, micProduct);
          EXPECT_FALSE (console.console.syncEnabled.get());
          r.s().reconcileDevices();
          EXPECT_TRUE (console.console.syncEnabled.get());
      } },
    { "a pad switch copied from the device is not sent back",
      [] (MixoraSessionRig& r) {
          // Product 26 is assigned with its pad on, which binding sends to the device.
          auto& record = r.devices.addDevice ({ 0x50, 28 }, 26);
          r.s().addChannel ({ { 0x50, 28 }, 1 });
          EXPECT_TRUE (record.quarn.pad.get());
          // The counter is attached after binding, so the write made by binding is not included.
          // The device's own change makes it 1, and an echo that altered the record again would
          // raise it further.
          int writes = 0;
          sigslot::scoped_connection c = record.quarn.pad.changed.connect ([&] (bool) { ++writes; });
          record.quarn.pad = false;
          EXPECT_FALSE (r.slot (0).pad.get());
          EXPECT_EQ (writes, 1);
          r.slot (0).pad = true;
          EXPECT_TRUE (record.quarn.pad.get());
          EXPECT_EQ (writes, 2);
      } },
    { "a write for a missing record is skipped, and the next device starts clean",
      [] (MixoraSessionRig& r) {
          r.s().addChannel ({ mic, 1 });
          // There is no record behind this channel, so the switches have nowhere to go. They must
          // not end up in anything that a device added later would take over.
          r.slot (0).pad = true;
          r.slot (0).hfBoost = true;
          auto& other = r.devices.addDevice ({ 0x11, micKind }, micProduct);
          EXPECT_FALSE (other.sobrin.pad.get());
          EXPECT_FALSE (other.sobrin.hfBoost.get());
      } },
    { "the channel's settings win at binding: pad, high-pass and boost reach the device",
      [] (MixoraSessionRig& r) {
          r.s().addChannel ({ mic, 1 });
          r.slot (0).pad = true;
          r.slot (0).hfBoost = true;
          r.slot (0).hpf = HighPassFiltrable { 2 };
          auto& record = r.devices.addDevice (mic, micProduct);
          // Reconciling queues the device that has just appeared, and the tick then binds it. The
          // settings made while it was absent are sent at that point.
          r.s().reconcileDevices();
          r.s().timerCallback();
          ASSERT_TRUE (r.slot (0).connected.get());
          EXPECT_TRUE (record.sobrin.pad.get());
          EXPECT_TRUE (record.sobrin.hfBoost.get());
          EXPECT_EQ (record.highPass.get(), HighPassFiltrable { 2 });
      } },
};
} // namespace

TEST (MixoraSessionDevices, BindingDecidesWhichSideWinsForEachSetting)
{
    for (const auto& c : bindingCases)
    {
        SCOPED_TRACE (c.name);
        MixoraSessionRig rig;
        c.run (rig);
    }
}
