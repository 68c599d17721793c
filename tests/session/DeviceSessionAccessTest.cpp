/*
 * Plugs a scripted microphone into a real session and looks it up through DeviceSessionAccess,
 * then removes it and checks the relayed signals and the lookup again. The access object is built
 * on the session, the rig's registry and a fake sound system, so these are declared before it and
 * outlive it.
 */
#include <session/DeviceSessionAccess.h>

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>

#include <support/CatalogueScope.h>
#include <support/FakeAudioSystem.h>
#include <support/IdleFirmwareUpdater.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

// The mixer session's view of the real device session: only active records are found, so a write
// for a device that is not there never lands in the session's shared default record.
TEST (DeviceSessionAccess, FindsOnlyActiveRecordsAndRelaysTheSessionsSignals)
{
    testsupport::CatalogueScope catalogue ({ { 8, {}, "Wendro", std::nullopt } });
    testsupport::ScriptedHidRig rig;
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = 8;
    d.serialNumber = "M1";
    d.versionNumber = 0x0123;
    const auto mic = rig.plug (d);

    testsupport::IdleFirmwareUpdater updater { nullptr };
    LocalProperty<bool> suspended { false };
    Session session (rig.registry(), updater, suspended);
    testsupport::FakeAudioSystem cards;
    DeviceSessionAccess access (session, rig.registry(), cards);

    const auto uid = makeDeviceUid (8, mic.id);
    ASSERT_NE (access.findDeviceState (uid), nullptr);
    // Comparing addresses proves that the session's own record is handed out, not a copy.
    EXPECT_EQ (access.findDeviceState (uid), &session.getDeviceState (uid));
    // Three ways to miss: an unknown id, a default uid, and the right id with the wrong kind. The
    // last one shows that the id alone is not enough.
    EXPECT_EQ (access.findDeviceState ({ 999, 5 }), nullptr);
    EXPECT_EQ (access.findDeviceState ({}), nullptr);
    EXPECT_EQ (access.findDeviceState ({ mic.id, uid.kind + 1 }), nullptr);
    EXPECT_FALSE (access.needsFirmwareUpdate (uid));
    EXPECT_EQ (access.getDeviceInfo (mic.id)->serialNumber, "M1");

    int listChanges = 0, removals = 0;
    sigslot::scoped_connection a = access.deviceListChanged.connect ([&] (const BaseSessionInfo::UID&) { ++listChanges; });
    sigslot::scoped_connection b = access.deviceRemoved.connect ([&] (int id) { removals += id == mic.id ? 1 : 0; });
    rig.remove (mic);
    EXPECT_EQ (removals, 1);
    // One removal may change the list more than once, so only a lower bound is checked.
    EXPECT_GE (listChanges, 1);
    EXPECT_EQ (access.findDeviceState (uid), nullptr);
}
