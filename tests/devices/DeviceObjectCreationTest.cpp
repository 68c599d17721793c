/*
 * Plugs scripted devices into a SessionRig and checks how the session creates, binds, detaches and
 * releases the records and objects that stand for them. The answers a device gives are scripted in
 * the callback passed to plugPrepared; the tests then read the session's records, the rig's signal
 * counters and the packets written to the device. A receiver also brings one record per reachable
 * transmitter channel, under its own device id with a channel kind, so several tests follow how
 * those records depend on the receiver's object. Where an effect arrives through the message loop,
 * a test has to run that loop before checking.
 */
#include "DeviceObjectTestRig.h"

#include <devices/session/DeviceBindings.h>
#include <devices/session/TransmitterChannelBinding.h>
#include <devices/usb/LornicPlus.h>
#include <devices/usb/Ombril.h>
#include <devices/usb/Sobrin.h>
#include <devices/usb/ZelbinUsb.h>
#include <devices/records/OstrelFxDefaults.h>
#include <devices/wireless/KestalRx.h>
#include <devices/wireless/NolvarRx.h>
#include <devices/wireless/Penrik2Tx.h>
#include <devices/wireless/WirelessRxDevice.h>
#include <devices/wireless/WirelessTxThruDevice.h>
#include <hid/HidDeviceId.h>
#include <support/ScriptedUsbMic.h>

#include <cstdlib>
#include <ctime>

using namespace devicetest;
using namespace wirelesstest;

namespace
{
constexpr std::uint16_t receiverProduct = 42;   // a Penrik2 receiver (kind 3)
constexpr std::uint16_t transmitterProduct = 41; // a Penrik2 transmitter (kind 4)

/** A receiver whose two channels report reachable transmitters of product 41. */
void scriptReachableTransmitters (WirelessUnitScript& script)
{
    // Channel 0 answers on get codes 11 and 15, channel 1 on 12 and 16. The serials 1000 and 1001
    // let a test tell which transmitter a record was filled from.
    for (std::uint8_t channel : { 0, 1 })
    {
        script.setGet (static_cast<std::uint8_t> (11 + channel),
                       statusRecord ({ "serial=" + juce::String (1000 + channel), "word=0x123", "product=41", "battery=80" }));
        script.setGet (static_cast<std::uint8_t> (15 + channel), nameField (channel == 0 ? "One" : "Two"));
    }
}

bool hasPacket (const testsupport::ScriptedHidDevice& device, const Bytes& packet)
{
    const auto packets = packetsOf (device, packet.size());
    return std::find (packets.begin(), packets.end(), packet) != packets.end();
}

Bytes littleEndian (std::uint8_t first, std::uint8_t second, std::uint32_t value)
{
    // For example (1, 0, 0x11223344) gives the bytes 01 00 44 33 22 11.
    return { first, second, static_cast<std::uint8_t> (value), static_cast<std::uint8_t> (value >> 8),
             static_cast<std::uint8_t> (value >> 16), static_cast<std::uint8_t> (value >> 24) };
}
} // namespace

TEST (DeviceObjectCreation, AReceiverGetsItsChannelRecordsQuietlyAndReleasesThemBeforeItsObject)
{
    SessionRig s;
    auto rx = s.plugPrepared (receiverProduct, "RX1", [&] (auto& device) {
        scriptReachableTransmitters (s.adopt (std::make_unique<WirelessUnitScript> (device)));
    });

    // The receiver's first poll reaches both transmitters: their channel records come with the
    // receiver's own, from what the transmitters reported, and only the receiver is announced.
    const UID first { rx.id, DeviceKind::firstChannel }, second { rx.id, DeviceKind::secondChannel };
    // The test runs no message loop of its own before this, so both records must exist once
    // plugPrepared returns. The later lookups by UID depend on them, hence ASSERT.
    ASSERT_TRUE (s.holds (first) && s.holds (second));
    EXPECT_EQ (s.channelsRemoved.total, 0);
    EXPECT_EQ (s.channelsAdded.of (first), 1);
    EXPECT_EQ (s.channelsAdded.of (second), 1);
    EXPECT_EQ (s.listChanged.total, 1);
    EXPECT_TRUE (s.record (first).active.get());
    EXPECT_EQ (s.record (first).serialNumber, "1000");
    EXPECT_EQ (s.record (second).serialNumber, "1001");
    EXPECT_EQ (s.record (first).wireless.productId.get(), 41);
    EXPECT_TRUE (s.session->isTransmitterConnected (second));

    // The receiver's object must still exist while each channel record goes.
    std::vector<bool> receiverObjectPresent;
    // The handler runs during the removal and samples the lookup at that moment; checking after
    // the unplug could not show the order. Two entries, both true, mean that both channels went
    // while the receiver's object could still be found.
    s.session->transmitterChannelRemoved.connect ([&] (const UID&) {
        receiverObjectPresent.push_back (s.session->findWirelessTransmitter (rx.id, false) != nullptr);
    });
    // The counters run from the start of the rig, so only the differences tell what unplugging
    // caused.
    const int listChangesBefore = s.listChanged.total;
    const int removalsBefore = s.channelsRemoved.total;
    s.hid.remove (rx);

    EXPECT_EQ (receiverObjectPresent, (std::vector<bool> { true, true }));
    EXPECT_EQ (s.channelsRemoved.total - removalsBefore, 2);
    EXPECT_EQ (s.listChanged.total - listChangesBefore, 1) << "only the receiver's own release";
    EXPECT_FALSE (s.holds (first));
    EXPECT_FALSE (s.holds (second));
    EXPECT_FALSE (s.holds (s.uidOf (receiverProduct, rx)));
}

TEST (DeviceObjectCreation, AResumeOrAnUpdateOfTheReceiverKeepsTheChannelsOfConnectedTransmitters)
{
    for (const bool update : { false, true })
    {
        SCOPED_TRACE (update ? "re-attached after its update" : "resumed");
        // A fresh rig for each pass keeps the counters and records of the first pass out of the
        // second.
        SessionRig s;
        auto rx = s.plugPrepared (receiverProduct, "RX1", [&] (auto& device) {
            scriptReachableTransmitters (s.adopt (std::make_unique<WirelessUnitScript> (device)));
        });
        const UID first { rx.id, DeviceKind::firstChannel }, second { rx.id, DeviceKind::secondChannel };
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return s.holds (first) && s.holds (second); }, 10000));
        // Counters and addresses are both noted because a record that was released and claimed
        // again could end up at the same address with the same contents. The counters would still
        // give that away.
        const int removed = s.channelsRemoved.total, added = s.channelsAdded.total;
        auto* const firstRecord = &s.record (first);
        auto* const secondRecord = &s.record (second);
        // This reference is held across the detaching, so the test relies on the same receiver
        // object staying alive while only its target id goes to -1 and back.
        auto& receiver = *s.record (s.uidOf (receiverProduct, rx)).device;

        if (update)
        {
            // The updater is given the receiver's id before it reports Updating, so the session
            // can tell which device to detach. Both updater signals must take effect within the
            // call, as no message loop runs before the checks.
            s.updater.deviceId.set (rx.id);
            s.updater.stateChanged (FirmwareUpdater::State::Updating);
            EXPECT_EQ (receiver.targetDeviceId.get(), -1);
            s.updater.finished (FirmwareUpdater::State::Succeeded);
        }
        else
        {
            // The session follows the application's suspended flag through the message loop, so
            // each change needs a wait before the target id is checked.
            s.appSuspended.set (true);
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return s.session->suspended.get(); }));
            EXPECT_EQ (receiver.targetDeviceId.get(), -1);
            s.appSuspended.set (false);
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! s.session->suspended.get(); }));
        }
        EXPECT_EQ (receiver.targetDeviceId.get(), rx.id);

        // Also after the next polls of the receiver's own timer have been applied.
        const auto statusReads = [&] {
            // Get code 11 is the status of channel 0, so a growing count shows that the receiver
            // is being polled again.
            const auto packets = packetsOf (*rx.device);
            return std::count (packets.begin(), packets.end(), Bytes { 11, 1, 0 });
        };
        const auto readsNow = statusReads();
        // Two further reads guarantee that a whole polling interval has passed since the
        // re-attachment.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return statusReads() >= readsNow + 2; }, 10000));
        // Poll results may still be queued. Without this the checks below could pass before a
        // wrongful removal was carried out.
        drainMessages();

        EXPECT_EQ (s.channelsRemoved.total, removed);
        EXPECT_EQ (s.channelsAdded.total, added);
        EXPECT_EQ (&s.record (first), firstRecord);
        EXPECT_EQ (&s.record (second), secondRecord);
        EXPECT_TRUE (firstRecord->active.get());
        EXPECT_TRUE (s.session->isTransmitterConnected (second));
    }
}

TEST (DeviceObjectCreation, AChannelWhoseTransmitterIsGoneIsReleasedWithoutIt)
{
    SessionRig s;
    auto rx = s.plugPrepared (receiverProduct, "RX1", [&] (auto& device) {
        scriptReachableTransmitters (s.adopt (std::make_unique<WirelessUnitScript> (device)));
    });
    const UID first { rx.id, DeviceKind::firstChannel };
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return s.holds (first); }, 10000));

    auto& receiver = s.record (s.uidOf (receiverProduct, rx));
    // The reference is read after the release, which relies on the record's storage staying in
    // place when it gives up its UID.
    auto& channel = s.record (first);
    // Moving the object out hides it from the session's lookup but keeps it alive, so pointers to
    // it stay valid during the release.
    auto object = std::move (receiver.device);   // the transmitter object can no longer be found
    ASSERT_EQ (s.session->findWirelessTransmitter (rx.id, false), nullptr);

    s.session->releaseRecord (first);
    EXPECT_FALSE (s.holds (first));
    // Disconnecting must not depend on finding the transmitter object. A listener left here would
    // still react when the record is used again.
    EXPECT_EQ (channel.wireless.recordingMode.changed.slot_count(), 0u) << "the channel's listeners are gone";
    EXPECT_EQ (channel.wireless.txCmd6Value.changed.slot_count(), 0u);
    EXPECT_EQ (channel.wireless.noiseReduction.before.slot_count(), 0u);

    // Locals are destroyed in reverse order, so without handing it back the object would die
    // before the rig that still refers to the receiver.
    receiver.device = std::move (object);
}

TEST (DeviceObjectCreation, NoDeviceInformationMeansNoObjectAndNoChange)
{
    SessionRig s;
    // A record holding the default UID is a free one, and activateRecord claims it for a new
    // device.
    auto& freeRecord = s.record (UID {});
    freeRecord.name.set ("kept");
    // No device with id 12345 was plugged in. The free record still takes the UID, as the equal
    // addresses show, but it stays inactive, without an object, and keeps its old name.
    s.session->activateRecord ({ 12345, 31 });
    auto& claimed = s.record ({ 12345, 31 });
    EXPECT_EQ (&claimed, &freeRecord);
    EXPECT_FALSE (claimed.active.get());
    EXPECT_EQ (claimed.device, nullptr);
    EXPECT_EQ (claimed.name.get(), "kept");
    EXPECT_EQ (claimed.input->targetDeviceId.get(), -1);
    EXPECT_EQ (s.listChanged.total, 0);
}

TEST (DeviceObjectCreation, ASuspendedCreationBuildsAndBindsDetached)
{
    SessionRig s;
    // Suspending comes before plugging in, so that the record is built while the suspension is in
    // force.
    s.appSuspended.set (true);
    auto mic = s.plugPrepared (28, "S1", [&] (auto& device) { s.adopt (std::make_unique<testsupport::ScriptedUsbMic> (device)); });
    auto& record = s.record (s.uidOf (28, mic));
    ASSERT_NE (record.device, nullptr);
    EXPECT_EQ (record.device->targetDeviceId.get(), -1);
    EXPECT_EQ (record.input->targetDeviceId.get(), -1);
    EXPECT_TRUE (record.active.get());
    EXPECT_TRUE (mic.device->getWrittenBytes().empty()) << "a detached object does not talk";

    record.sobrin.hfBoost.set (true);
    // The cast to a reference throws if product 28 was given an object of another class, so this
    // checks the type as well as the binding.
    EXPECT_TRUE (dynamic_cast<Sobrin&> (*record.device).hfBoost.get()) << "bound all the same";
}

TEST (DeviceObjectCreation, DateTimeIsTheLocalClockAndReachesTransmittersDirectlyAndRelayed)
{
    const char* savedZone = std::getenv ("TZ");
    // The text is copied because setenv may invalidate what getenv returned. The pointer itself is
    // later only compared with null, to tell an unset variable from an empty one.
    const std::string saved = savedZone != nullptr ? savedZone : "";
    // The sign in these zone names is inverted: Etc/GMT-2 is two hours ahead of UTC, which matches
    // the 7200 seconds added below. tzset makes the C library take up the change.
    setenv ("TZ", "Etc/GMT-2", 1);
    tzset();

    {
        // The clock as an independent program reads it, UTC seconds shifted by the zone's two hours,
        // before and after each creation.
        const auto shiftedNow = [] () -> std::int64_t {
            juce::ChildProcess python;
            // If the interpreter cannot be started, -1 comes back, and ASSERT_GT below stops the
            // test on the first reading.
            if (! python.start (juce::StringArray { "/usr/bin/python3", "-c", "import time; print(int(time.time()) + 7200)" }))
                return -1;
            return python.readAllProcessOutput().trim().getLargeIntValue();
        };
        // Both clocks are cut to whole seconds and read at different moments, so one second of
        // slack is allowed on each side: readings of 1000 and 1003 accept 999 to 1004.
        const auto within = [] (std::uint32_t value, std::int64_t from, std::int64_t to) {
            return from - 1 <= static_cast<std::int64_t> (value) && static_cast<std::int64_t> (value) <= to + 1;
        };

        SessionRig s;
        const auto before = shiftedNow();
        auto tx = s.plugPrepared (transmitterProduct, "TX1", [&] (auto& device) { s.adopt (std::make_unique<WirelessUnitScript> (device)); });
        const auto after = shiftedNow();
        ASSERT_GT (before, 0);
        auto& record = s.record (s.uidOf (transmitterProduct, tx));
        EXPECT_TRUE (within (record.wireless.dateTime.get(), before, after)) << record.wireless.dateTime.get() << " " << before;
        // The transmitter must have been sent exactly the value kept in its record, after the
        // bytes 1 and 0.
        EXPECT_TRUE (hasPacket (*tx.device, littleEndian (1, 0, record.wireless.dateTime.get())));

        // A channel record's clock goes out relayed through its receiver.
        const auto channelBefore = shiftedNow();
        auto rx = s.plugPrepared (receiverProduct, "RX1", [&] (auto& device) {
            scriptReachableTransmitters (s.adopt (std::make_unique<WirelessUnitScript> (device)));
        });
        const UID second { rx.id, DeviceKind::secondChannel };
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return s.holds (second); }, 10000));
        const auto channelAfter = shiftedNow();

        // Relay code 13 + channel, the channel's command-1 code, the clock little-endian.
        bool relayed = false;
        // The second channel is number 1, so its relay code is 13 + 1 = 14. The clock is rebuilt
        // from bytes 2 to 5, and one packet inside the time window is enough.
        for (const auto& p : packetsOf (*rx.device, 6))
            if (p[0] == 14 && p[1] == 7)
            {
                const std::uint32_t value = std::uint32_t (p[2]) | (std::uint32_t (p[3]) << 8) | (std::uint32_t (p[4]) << 16)
                                            | (std::uint32_t (p[5]) << 24);
                relayed = relayed || within (value, channelBefore, channelAfter);
            }
        EXPECT_TRUE (relayed);
    }

    if (savedZone != nullptr)
        setenv ("TZ", saved.c_str(), 1);
    else
        unsetenv ("TZ");
    // The C library must read the restored zone again, or later tests in this process would still
    // run two hours ahead of UTC.
    tzset();
}

TEST (DeviceObjectCreation, FactoryDefaultsReachTheRecordAndLeaveTheResetList)
{
    SessionRig s;
    // The device is plugged in as product 84, yet its reset entry is made from product 76 with the
    // same serial. The entry is listed twice around an unrelated 7 to show that both copies go and
    // the 7 stays.
    const int product76Id = makeHidDeviceId (BuildSettings::makerVendorId, 76, "OM1");
    s.session->resetPendingIds = { product76Id, 7, product76Id };
    auto ombril = s.plugPrepared (84, "OM1", [&] (auto& device) { s.adopt (std::make_unique<testsupport::ScriptedUsbMic> (device)); });
    auto& om = s.record (s.uidOf (84, ombril));

    // Applying the factory settings once more changes nothing: they are in force.
    const auto holdsFactorySettings = [] (OstrelFxSettings& fx, std::uint16_t product) {
        // The defaults are applied to separate properties started from the record's values, so the
        // record is not written. A value the defaults do not touch is equal on both sides and
        // cannot fail the comparison.
        LocalProperty<NoiseGateParams> gate { fx.noiseGate.get() };
        LocalProperty<CompressorParams> compressor { fx.compressor.get() };
        LocalProperty<DunmorParams> dunmor { fx.dunmor.get() };
        LocalProperty<VeylaExciterParams> exciter { fx.veylaExciter.get() };
        OstrelFxDefaults::applyNoiseGateDefaults (gate, product);
        OstrelFxDefaults::applyCompressorDefaults (compressor, product);
        OstrelFxDefaults::applyDunmorDefaults (dunmor, product);
        OstrelFxDefaults::applyVeylaExciterDefaults (exciter, product);
        return gate.get() == fx.noiseGate.get() && compressor.get() == fx.compressor.get() && dunmor.get() == fx.dunmor.get()
               && exciter.get() == fx.veylaExciter.get();
    };
    EXPECT_TRUE (holdsFactorySettings (om.ostrelFx, 76));
    EXPECT_FALSE (holdsFactorySettings (om.ostrelFx, 74)) << "the product-76 settings, not another product's";
    EXPECT_EQ (om.enhancers.depth.get(), 70);
    EXPECT_EQ (om.enhancers.sparkle.get(), 74);
    EXPECT_EQ (om.enhancers.punch.get(), 70);
    EXPECT_FALSE (om.enhancers.bypassProcessing.get());
    EXPECT_EQ (om.highPass.get(), HighPassFiltrable { 0 });
    EXPECT_EQ (om.inputEndpoint.level.get(), 24.0f);
    // Storing the level in the record is not enough; it must also turn up among the levels the rig
    // collected.
    EXPECT_NE (std::find (s.endpointLevels->begin(), s.endpointLevels->end(), 24.0f), s.endpointLevels->end());
    EXPECT_EQ (s.session->resetPendingIds, (std::vector<int> { 7 })) << "every occurrence, and only it";

    // Product 74 is listed under its own id. The assignment also drops the 7 left from before, so
    // the list has to end up empty.
    s.session->resetPendingIds = { makeHidDeviceId (BuildSettings::makerVendorId, 74, "Z1") };
    auto zelbin = s.plugPrepared (74, "Z1", [&] (auto& device) { s.adopt (std::make_unique<testsupport::ScriptedUsbMic> (device)); });
    auto& z = s.record (s.uidOf (74, zelbin));
    EXPECT_TRUE (holdsFactorySettings (z.ostrelFx, 74));
    // These values differ from the ones above, with processing bypassed and depth 75 instead of
    // 70, so swapping the two products' defaults would fail.
    EXPECT_FALSE (z.ostrelFx.noiseGate.get().enabled);
    EXPECT_TRUE (z.enhancers.bypassProcessing.get());
    EXPECT_EQ (z.enhancers.depth.get(), 75);
    EXPECT_TRUE (s.session->resetPendingIds.empty());
}
