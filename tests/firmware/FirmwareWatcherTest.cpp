// The firmware watcher over scripted devices: which device states make it report, when it stays
// quiet, and that a check posts one report however many devices need an update.
#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/FirmwareWatcher.h>
#include <firmware/GenericFirmwareUpdater.h>

#include <support/CatalogueScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using testsupport::CatalogueScope;
using testsupport::ScriptedHidRig;

/** Runs every task posted so far. */
bool drainPostedTasks()
{
    bool drained = false;
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    return testsupport::runMessageLoopUntil ([&drained] { return drained; });
}

/** A registry, the updater without a firmware source (it never updates anything), the device session
    over a registry of its own (so its device objects never talk to the devices checked here) and the
    watcher, which counts its reports. */
class FirmwareWatcherTest : public testing::Test
{
protected:
    FirmwareWatcherTest()
        : catalogue ({ { 8, { 1, 2, 3 }, "Wendro", std::nullopt },
                       { 26, { 2, 0, 2 }, "Quarn", std::nullopt },
                       { 30, { 2, 1, 9 }, "", FirmwareVersion { 2, 1, 9 } },
                       { 41, { 1, 0, 0 }, "", std::nullopt } })
    {
        watcher.updateNeeded.connect ([this] { ++reports; });
    }

    ScriptedHidRig::Plugged plug (std::uint16_t productId, const juce::String& serial, std::uint16_t version)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.serialNumber = serial;
        d.versionNumber = version;
        return rig.plug (d);
    }

    CatalogueScope catalogue;
    ScriptedHidRig rig;
    ScriptedHidRig sessionRig;
    GenericFirmwareUpdater updater { rig.registry(), nullptr };
    LocalProperty<bool> suspended { false };
    Session session { sessionRig.registry(), updater, suspended };
    FirmwareWatcher watcher { rig.registry(), session, updater };
    int reports = 0;
};
} // namespace

TEST_F (FirmwareWatcherTest, ReportsOnceForTheFirstDeviceThatNeedsAnUpdate)
{
    const struct
    {
        const char* label;
        std::uint16_t productId;
        std::uint16_t version;
        int expected;
    } cases[] = {
        { "in update mode, nothing newer in the catalogue", 9, 0x0123, 1 },
        { "older than the catalogue", 26, 0x0201, 1 },
        { "as new as the catalogue", 26, 0x0202, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto unit = plug (c.productId, c.label, c.version);
        ASSERT_TRUE (drainPostedTasks());   // the arrival's own check
        reports = 0;
        watcher.checkDevices();
        EXPECT_EQ (reports, 0) << "the report is posted, never raised inside the check";
        ASSERT_TRUE (drainPostedTasks());
        EXPECT_EQ (reports, c.expected);
        rig.remove (unit);
        ASSERT_TRUE (drainPostedTasks());
        reports = 0;
    }
}

TEST_F (FirmwareWatcherTest, TwoOutdatedDevicesGiveOneReportPerCheck)
{
    plug (26, "A", 0x0101);
    plug (8, "B", 0x0100);
    ASSERT_TRUE (drainPostedTasks());   // the arrivals' own checks
    reports = 0;

    for (int check = 1; check <= 2; ++check)
    {
        watcher.checkDevices();
        ASSERT_TRUE (drainPostedTasks());
        EXPECT_EQ (reports, check);
    }
}

TEST_F (FirmwareWatcherTest, StaysQuietDuringAnUpdateAndLooksAgainWhenItEnds)
{
    updater.deviceId.set (12345);   // an update being prepared for another device
    reports = 0;
    const auto unit = plug (26, "late", 0x0101);
    rig.registry().deviceAdded (unit.id);   // as the rescan announces an arrival
    ASSERT_TRUE (drainPostedTasks());
    EXPECT_EQ (reports, 0);

    updater.deviceId.set (-1);
    updater.finished (FirmwareUpdater::State::Succeeded);
    ASSERT_TRUE (drainPostedTasks());
    EXPECT_EQ (reports, 1) << "the end of the update runs the check";
}

TEST_F (FirmwareWatcherTest, SuppressedStopsDeviceReportsButNotTheTransmitterSignal)
{
    watcher.suppressed = true;
    plug (9, "waiting", 0x0123);
    watcher.checkDevices();
    ASSERT_TRUE (drainPostedTasks());
    EXPECT_EQ (reports, 0);

    session.firmwareUpdateRequired (BaseSessionInfo::UID { 77, DeviceKind::firstChannel });
    EXPECT_EQ (reports, 1) << "raised at once, suppressed or not";
    session.firmwareUpdateRequired (BaseSessionInfo::UID { 77, DeviceKind::secondChannel });
    EXPECT_EQ (reports, 2);
    session.firmwareUpdateRequired (makeDeviceUid (26, 77));
    EXPECT_EQ (reports, 2) << "only a transmitter channel's report counts";
}

TEST_F (FirmwareWatcherTest, TransmittersAreNeverAsked)
{
    // Transmitters that would need an update, or would be asked over the radio, if they were checked.
    const auto outdated = plug (30, "tx30", 0x0100);
    const auto radio = plug (41, "tx41", 0x0100);
    watcher.checkDevices();
    ASSERT_TRUE (drainPostedTasks());

    EXPECT_EQ (reports, 0);
    EXPECT_TRUE (outdated.device->getWrittenBytes().empty());
    EXPECT_TRUE (radio.device->getWrittenBytes().empty()) << "no '8' or '6' question";
}

TEST (FirmwareWatcher, ReleasesItsConnectionsWhenDestroyed)
{
    ScriptedHidRig rig;
    GenericFirmwareUpdater updater (rig.registry(), nullptr);
    LocalProperty<bool> suspended { false };
    Session session (rig.registry(), updater, suspended);
    auto watcher = std::make_unique<FirmwareWatcher> (rig.registry(), session, updater);
    const auto slotsWith = rig.registry().deviceAdded.slot_count();
    watcher = nullptr;

    EXPECT_EQ (rig.registry().deviceAdded.slot_count(), slotsWith - 1);
    // Signals reaching a watcher that is gone would be a use after free (AddressSanitizer).
    rig.registry().deviceRemoved (1);
    updater.finished (FirmwareUpdater::State::Failed);
    session.firmwareUpdateRequired (BaseSessionInfo::UID { 1, DeviceKind::firstChannel });
}
