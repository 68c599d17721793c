/*
 * Checks the defaults of session records and how a channel entry is filled when a device is
 * assigned to it. initFromDevice combines three sources: values fixed by the product number, live
 * switches and levels from the device's record, and processing flags from a cache keyed by
 * channel. Most tests add a record to fake devices, change its properties, run initFromDevice and
 * inspect both the entry and the cache. The last test uses a real Session to look at the block
 * shared by unknown devices.
 */
#include <session/SessionData.h>

#include <devices/session/Session.h>
#include <firmware/catalogue/FirmwareDataOTA.h>

#include <support/FakeSessionDevices.h>
#include <support/IdleFirmwareUpdater.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

#include <functional>

using UID = BaseSessionInfo::UID;

namespace
{
/** A device session whose records are filled by the test: a record takes its uid without a device
    behind it. */
struct FakeDeviceRecords
{
    FakeDeviceRecords() : session (rig.registry(), updater, suspended) {}

    DeviceState& record (const UID& uid)
    {
        // The record has to be activated before its state is fetched. The check below catches a
        // state that belongs to another device.
        session.activateRecord (uid);
        auto& state = session.getDeviceState (uid);
        EXPECT_EQ (state.deviceId, uid.deviceId);
        return state;
    }

    // Members are built in this order, and session must stay last because its constructor uses the
    // rig, the updater and the suspended property.
    testsupport::ScriptedHidRig rig;
    FirmwareDataOTA firmware { false, {}, {}, {}, false, false };
    testsupport::IdleFirmwareUpdater updater { &firmware };
    LocalProperty<bool> suspended { false };
    Session session;
};

// Expects the third field to be set for the mix at disabledMix alone. Passing -1 matches no index,
// so no send may be disabled.
void expectSends (const SessionData::ChannelData& channel, int disabledMix)
{
    for (int i = 0; i < SessionData::numMixes; ++i)
        EXPECT_EQ (channel.mixes[(size_t) i], (SessionData::ChannelMixData { 0.0f, false, i == disabledMix, true })) << "mix " << i;
}
} // namespace

TEST (SessionData, FreshRecordsCarryTheFileDefaults)
{
    const SessionData data;
    EXPECT_EQ (data.version, 3);
    EXPECT_TRUE (data.audioDevices.empty() && data.virtualDevices.empty() && data.cachedDevices.empty());
    EXPECT_EQ (data.numTotalRecordings, 0u);

    const SessionData::AudioDeviceChannelData entry;
    EXPECT_EQ (entry.version, 2);
    EXPECT_EQ (entry.uid, ChannelUID {});
    EXPECT_EQ (entry.position, -1);
    EXPECT_EQ (entry.gainAssist, 2);
    EXPECT_EQ (entry.headphoneIndex, -1);
    EXPECT_FALSE (entry.compressor.enabled);
    expectSends (entry, -1);

    // The order is compressor, noise gate, then the two enhancers. A source without a cache entry
    // thus starts with all but the gate on, unlike the fresh channel entry above, whose compressor
    // is off.
    EXPECT_EQ (CachedDevice {}, (CachedDevice { true, false, true, true }));
}

TEST (SessionData, ResetLevelsDisablesOnlyTheChatSend)
{
    SessionData::ChannelData channel;
    // Every field starts away from its reset value, so one that resetLevels skipped would show up.
    // The chat mix is the exception, as its third field is expected to stay true.
    for (auto& mix : channel.mixes)
        mix = { 4.0f, true, true, false };
    channel.inputLevelDB = 3.0f;

    channel.resetLevels();

    EXPECT_EQ (channel.inputLevelDB, -12.0f);
    expectSends (channel, SessionData::chatMix);
}

TEST (SessionData, InitFromDeviceTakesTheCacheAndTheLiveSwitchesByProduct)
{
    struct Case
    {
        const char* label;
        std::uint16_t product;
        UID uid;
        std::function<void (DeviceState&)> prepare;
        bool pad;
        std::uint8_t hpf;
        bool hfBoost;
        std::uint8_t gainAssist;
    };

    // Shared by products 51 and 8. The first takes the 3 and the second still expects 0, which
    // shows that the product decides whether the filter is read.
    const auto highPass3 = [] (DeviceState& s) { s.highPass.set (HighPassFiltrable { 3 }); };
    const Case cases[] = {
        { "26: pad and filter fixed, boost live", 26, { 1, 28 },
          [] (DeviceState& s) { s.quarn.hfBoost.set (true); }, true, 1, true, 2 },
        { "28: filter, pad and boost live", 28, { 4, 23 },
          [] (DeviceState& s) {
              s.highPass.set (HighPassFiltrable { 2 });
              s.sobrin.pad.set (true);
              s.sobrin.hfBoost.set (true);
          }, true, 2, true, 2 },
        { "31: pad is the receiver's switch negated", 31, { 5, 3 }, nullptr, true, 0, false, 2 },
        { "42: switch on gives no pad", 42, { 4, 3 },
          [] (DeviceState& s) { s.wireless.modeFlag.set (true); }, false, 0, false, 2 },
        { "35: filter 1", 35, { 6, 22 }, nullptr, false, 1, false, 2 },
        { "51: filter live", 51, { 7, 24 }, highPass3, false, 3, false, 2 },
        { "53: filter and boost live", 53, { 4, 25 },
          [] (DeviceState& s) { s.highPass.set (HighPassFiltrable { 3 }); s.lornicPlus.hfBoost.set (true); },
          false, 3, true, 2 },
        { "58: filter and boost live", 58, { 4, 26 },
          [] (DeviceState& s) { s.highPass.set (HighPassFiltrable { 3 }); s.nimsel.hfBoost.set (true); },
          false, 3, true, 2 },
        { "70: assist off gives 0", 70, { 8, 5 }, nullptr, false, 0, false, 0 },
        { "88: assist on gives 1", 88, { 4, 8 },
          [] (DeviceState& s) { s.wireless.gainAssistMode.set (WirelessDeviceTypes::GainAssistMode { 0 }); }, false, 0, false, 1 },
        { "8: nothing", 8, { 9, 0 }, highPass3, false, 0, false, 2 },
    };

    testsupport::FakeSessionDevices devices;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Drops the previous case's record, so a reference to its state must not be used after
        // this point.
        devices.records.clear();
        auto& state = devices.addDevice (c.uid, c.product);
        // Cases with nullptr test the untouched record, and calling an empty std::function would
        // throw.
        if (c.prepare)
            c.prepare (state);

        SessionData::AudioDeviceChannelData entry;
        entry.uid = { c.uid, 1 };
        entry.product = c.product;
        std::map<ChannelUID, CachedDevice> cache;
        entry.initFromDevice (devices, cache);

        EXPECT_EQ (entry.pad, c.pad);
        EXPECT_EQ (entry.hpf, c.hpf);
        EXPECT_EQ (entry.hfBoost, c.hfBoost);
        EXPECT_EQ (entry.gainAssist, c.gainAssist);
        // Assigning a device disables the monitor send, whereas resetLevels disables the chat
        // send.
        expectSends (entry, SessionData::monitorMix);
    }
}

TEST (SessionData, InitFromDeviceWithoutARecordKeepsOnlyTheProductsFixedValues)
{
    // The device left between the offer and the assignment: nothing is read from a shared block.
    testsupport::FakeSessionDevices devices;
    std::map<ChannelUID, CachedDevice> cache;
    SessionData::AudioDeviceChannelData quarn;
    quarn.uid = { { 1, 28 }, 1 };
    quarn.product = 26;
    quarn.inputLevelDB = 4.0f;
    quarn.initFromDevice (devices, cache);
    // The pad and the filter value 1 come from product 26 itself. The boost is a live switch and
    // stays off, and the level keeps the 4.0 set above.
    EXPECT_TRUE (quarn.pad);
    EXPECT_EQ (quarn.hpf, 1);
    EXPECT_FALSE (quarn.hfBoost);
    EXPECT_EQ (quarn.inputLevelDB, 4.0f);

    SessionData::AudioDeviceChannelData receiver;
    receiver.uid = { { 5, 3 }, 1 };
    receiver.product = 31;
    receiver.initFromDevice (devices, cache);
    // With a record whose switch is off, product 31 has its pad on. Without a record nothing is
    // negated, so the pad stays off.
    EXPECT_FALSE (receiver.pad);
    EXPECT_EQ (receiver.gainAssist, 2);
    // Both sources are remembered although neither has a device record.
    EXPECT_EQ (cache.size(), 2u);
}

TEST (SessionData, InitFromDeviceRemembersUnseenSourcesAndKeepsKnownOnes)
{
    testsupport::FakeSessionDevices devices;
    const ChannelUID known { { 9, 23 }, 1 }, unseen { { 10, 23 }, 1 };
    // These flags are the opposite of the defaults, so the checks can tell a cached entry from a
    // newly made one.
    std::map<ChannelUID, CachedDevice> cache { { known, { false, true, false, false } } };

    SessionData::AudioDeviceChannelData entry;
    entry.uid = known;
    entry.initFromDevice (devices, cache);
    EXPECT_EQ (cache.size(), 1u);
    EXPECT_FALSE (entry.compressor.enabled);
    EXPECT_TRUE (entry.noiseGate.enabled);
    EXPECT_FALSE (entry.veylaExciter.enabled || entry.dunmor.enabled);

    // The same entry is used again, so its flags must be overwritten in both directions: the gate
    // goes off and the other three come on.
    entry.uid = unseen;
    entry.initFromDevice (devices, cache);
    ASSERT_EQ (cache.size(), 2u);
    EXPECT_EQ (cache.at (unseen), CachedDevice {});
    EXPECT_TRUE (entry.compressor.enabled && entry.veylaExciter.enabled && entry.dunmor.enabled);
    EXPECT_FALSE (entry.noiseGate.enabled);

    // Another maker's device is neither remembered nor read from the device session.
    SessionData::AudioDeviceChannelData other;
    other.isNonTalmirDevice = true;
    other.uid = { { 2, 0 }, 1 };
    other.initFromDevice (devices, cache);
    EXPECT_EQ (cache.size(), 2u);
    // The sends are still set up, even though the cache and the device session are left out.
    expectSends (other, SessionData::monitorMix);
}

TEST (SessionData, InitFromDeviceTakesTheLevelOfTheInputThatFeedsTheChannel)
{
    struct Case
    {
        const char* label;
        UID uid;
        std::uint32_t inputs;
        bool firstSet, secondSet;
        float expected;
    };
    // The two inputs hold -3 and -9 and the entry starts at 7, so the result names its source. In
    // the second case the 7 stays although the second input is set, so there is no fallback to the
    // other input.
    const Case cases[] = {
        { "first input set", { 1, 23 }, 1, true, true, -3.0f },
        { "first input not set keeps the entry's level", { 2, 23 }, 1, false, true, 7.0f },
        { "two-input device, second input", { 3, 22 }, 2, true, true, -9.0f },
        { "two-input device, first input", { 4, 22 }, 1, true, true, -3.0f },
        { "second input only counts on the two-input device", { 5, 23 }, 2, true, true, -3.0f },
    };

    testsupport::FakeSessionDevices devices;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The uids differ in their first number, so each case gets a record of its own without
        // clearing the earlier ones.
        auto& state = devices.addDevice (c.uid, 0);
        state.inputEndpoint.level.set (-3.0f);
        state.inputEndpoint.available.set (c.firstSet);
        state.inputEndpoint2.level.set (-9.0f);
        state.inputEndpoint2.available.set (c.secondSet);

        SessionData::AudioDeviceChannelData entry;
        entry.uid = { c.uid, c.inputs };
        entry.inputLevelDB = 7.0f;
        std::map<ChannelUID, CachedDevice> cache;
        entry.initFromDevice (devices, cache);
        EXPECT_EQ (entry.inputLevelDB, c.expected);
    }
}

TEST (SessionData, SwitchBlocksOfUnknownDevicesAreOneSharedBlockWithEverySwitchOff)
{
    FakeDeviceRecords devices;
    const UID unknown { 77, 23 };
    // Comparing addresses proves that one object serves both unknown devices. A value stored in it
    // would therefore show up for each of them.
    EXPECT_EQ (&devices.session.getStateForProduct28 (unknown), &devices.session.getStateForProduct28 ({ 78, 23 }));
    EXPECT_FALSE (devices.session.getStateForProduct28 (unknown).pad.get());
    EXPECT_FALSE (devices.session.getStateForKind29 ({ 77, 29 }).inputMute.get());

    auto& known = devices.record ({ 3, 26 });
    // Set on a known record, the boost must be visible there and must not reach the shared block.
    known.nimsel.hfBoost.set (true);
    EXPECT_TRUE (devices.session.getStateForProduct58 ({ 3, 26 }).hfBoost.get());
    EXPECT_FALSE (devices.session.getStateForProduct58 (unknown).hfBoost.get());
}
