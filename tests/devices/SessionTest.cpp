/*
 * Runs a Session against scripted HID devices and checks which of them get a record, which update
 * signals fire, and how removal, suspension and a running update change that. The fixture owns
 * everything the session is given: device registry, firmware source, catalogue, suspension flag
 * and a shared set of ready channels. A test prepares these, calls start() to build the session,
 * then plugs or removes devices and reads the signal logs and records. Devices plugged before
 * start() are picked up while the session is built. Suspension takes effect through a posted task,
 * so those tests must run the message loop before they look.
 */
#include "DeviceObjectTestRig.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/catalogue/DeviceCatalogue.h>
#include <hid/HidDeviceId.h>
#include <hid/SyncTreeDevice.h>

#include <support/MessageLoop.h>
#include <support/CatalogueScope.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using testsupport::ScriptedHidRig;
using UID = BaseSessionInfo::UID;

namespace
{
using testsupport::CatalogueScope;

/** A firmware source that knows the versions a test gives it. */
struct KnownVersions final : FirmwareDataOTA
{
    KnownVersions() : FirmwareDataOTA (false, {}, {}, {}, false, false) {}
    FirmwareVersion getLatestVersion (std::uint16_t productId) const override
    {
        // A product without an entry gets a default-constructed version, so a test that sets
        // nothing for a product expects no announcement for it.
        const auto v = latest.find (productId);
        return v == latest.end() ? FirmwareVersion {} : v->second;
    }
    std::map<std::uint16_t, FirmwareVersion> latest;
};

/** An endpoint that is held exactly while its controller's channel is in the ready set. */
struct ReadyChannels final : CommsInputDevice::ImplBase
{
    ReadyChannels (HidDevices& r, const LocalProperty<int>& t, const LocalProperty<std::uint8_t>& c, std::shared_ptr<std::set<int>> s)
        : ImplBase (r, t, c), ready (std::move (s)) {}
    // The set is read on each call, so a test can make an input ready long after the session was
    // built. The channel number is the whole key: devices on the same channel become ready
    // together.
    bool isReady() const override { return ready->count (channel.get()) > 0; }
    bool open (bool& hardwareVolume, float&, float&, float&) override { hardwareVolume = false; return true; }
    bool setLevel (float) override { return true; }
    bool getLevel (float&) override { return false; }
    // Shared with the fixture, which inserts channels while the endpoints read them. Shared
    // ownership keeps the set alive whichever side is destroyed first.
    std::shared_ptr<std::set<int>> ready;
};

/** No volumes at all: the drive watch finds nothing of the machine's own. */
struct NoVolumes final : platform::VolumeSystem
{
    std::vector<platform::MountedVolume> listVolumes() override { return {}; }
    std::optional<platform::StorageDescription> describeVolume (const juce::File&) override { return std::nullopt; }
    bool ejectVolume (const juce::File&) override { return false; }
    std::optional<std::uint32_t> volumeSerial (const juce::File&) override { return std::nullopt; }
};

class SessionTest : public ::testing::Test
{
protected:
    // Only 41 and 45 carry a version to compare with. plug() reports 1.2.3 by default, so a 41 is
    // exactly up to date and a 45, listed at 1.2.4, is one step too old.
    SessionTest()
        : catalogue ({ { 8, {}, "Wendro", std::nullopt },
                       { 41, { 1, 2, 3 }, "", std::nullopt },
                       { 45, { 1, 2, 4 }, "", std::nullopt },
                       { 35, {}, "Ubrix", std::nullopt },
                       { 85, {}, "Brozel", std::nullopt },
                       { 105, {}, "", std::nullopt } })
    {
    }

    // The version packs one hex digit per part: the default 0x0123 reads as 1.2.3, and 0x0030 as
    // 0.3.0.
    ScriptedHidRig::Plugged plug (std::uint16_t productId, const juce::String& serial, std::uint16_t version = 0x0123)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.serialNumber = serial;
        d.versionNumber = version;
        return rig.plug (d);
    }

    static UID uidOf (std::uint16_t productId, const ScriptedHidRig::Plugged& p) { return makeDeviceUid (productId, p.id); }

    // Call once the test has set up whatever the session must see from its first moment. The logs
    // connect after construction, so signals emitted while the session is being built are not
    // counted.
    void start()
    {
        // The factory captures its own copy of the shared pointer, and each endpoint it makes gets
        // another, so all of them watch the one set the test edits.
        session = std::make_unique<Session> (rig.registry(), updater, appSuspended,
                                             [ready = readyChannels] (HidDevices& r, const LocalProperty<int>& t, const LocalProperty<std::uint8_t>& c) {
                                                 return std::make_unique<ReadyChannels> (r, t, c, ready);
                                             },
                                             &noVolumes);
        required.connect (session->firmwareUpdateRequired);
        available.connect (session->firmwareUpdateAvailable);
        listChanged.connect (session->deviceListChanged);
    }

    // A lookup returns a reference even when nothing matches, so the stored device id has to be
    // compared. The validity check rules out the empty uid, for which the lookup finds a free
    // record.
    bool holdsRecord (const UID& uid) { return session->getDeviceState (uid).deviceId == uid.deviceId && uid.isValid(); }

    CatalogueScope catalogue;
    NoVolumes noVolumes;
    ScriptedHidRig rig;
    KnownVersions firmware;
    // Keeps the address of the firmware member, which therefore has to be declared before it.
    FirmwareUpdater updater { &firmware };
    LocalProperty<bool> appSuspended { false };
    std::shared_ptr<std::set<int>> readyChannels = std::make_shared<std::set<int>>();
    devicetest::UidSignalLog required, available, listChanged;
    // Declared last so that it is destroyed first, while the registry, updater, suspension flag
    // and volume system it was handed still exist.
    std::unique_ptr<Session> session;
};
} // namespace

TEST_F (SessionTest, ThirtyTwoRecordsAndTheThirtyThirdDeviceIsIgnored)
{
    start();
    std::vector<ScriptedHidRig::Plugged> devices;
    // Serials S0 to S32 make 33 distinct devices of one product.
    for (int i = 0; i < 33; ++i)
        devices.push_back (plug (8, "S" + juce::String (i)));

    EXPECT_EQ (session->getActiveDeviceUids().size(), 32u);
    EXPECT_EQ (listChanged.total, 32);
    EXPECT_EQ (required.total + available.total, 0);
    // Counts the devices left out instead of naming one: 33 plugged and 32 records must leave
    // exactly one without.
    int withoutRecord = 0;
    for (const auto& d : devices)
        withoutRecord += holdsRecord (uidOf (8, d)) ? 0 : 1;
    EXPECT_EQ (withoutRecord, 1);
}

TEST_F (SessionTest, ARemovalWithAConsoleEnumeratesOnceMoreWithoutAskingTheRadiosAgain)
{
    firmware.latest[8] = { 1, 2, 4 };
    const auto radio = plug (41, "R1");       // up to date by the catalogue: asked over HID
    // The answers are scripted before start(), because the session may question the radio as soon
    // as it sees it.
    ScriptedHidRig::acknowledgeAll (*radio.device, { 0 });
    start();
    const auto console = plug (85, "C1");
    const auto microphone = plug (8, "M1");   // older than the newest known: announced at each arrival

    // The radio's own object talks to it too: count the update check's two control questions only.
    const auto updateQuestions = [&] {
        // The written bytes accumulate over the device's life, so an unchanged count later proves
        // that no question was repeated. The size test keeps the read of b[1] in range.
        const auto written = radio.device->getWrittenBytes();
        return std::count_if (written.begin(), written.end(), [] (const testsupport::Bytes& b) {
            return b.size() > 1 && b[0] == 1 && (b[1] == '6' || b[1] == 'w');
        });
    };
    EXPECT_EQ (available.of (uidOf (8, microphone)), 1);
    const auto questions = updateQuestions();
    EXPECT_EQ (questions, 2) << "'6' then 'w'";
    ASSERT_TRUE (holdsRecord (uidOf (85, console)));

    const auto visitor = plug (8, "M2");
    EXPECT_EQ (available.of (uidOf (8, microphone)), 1) << "an arrival handles only the new device";
    // With the console still held, this removal sets off another enumeration, which announces the
    // outdated microphone again and takes its count from 1 to 2.
    rig.remove (visitor);

    EXPECT_EQ (available.of (uidOf (8, microphone)), 2) << "one more enumeration for one console record";
    EXPECT_EQ (updateQuestions(), questions) << "the radio's answer was kept";
    EXPECT_EQ (session->getActiveDeviceUids().size(), 3u) << "no second record";
    EXPECT_FALSE (holdsRecord (uidOf (8, visitor)));

    // Without a console no enumeration follows.
    rig.remove (console);
    // Read after the console has gone, so anything announced by that removal is already included
    // and only the next arrival and removal are measured.
    const int before = available.of (uidOf (8, microphone));
    rig.remove (plug (8, "M3"));
    EXPECT_EQ (available.of (uidOf (8, microphone)), before);
}

TEST_F (SessionTest, ExcludedAndOutdatedDevicesGetNoRecord)
{
    start();

    const auto excludedSerial = juce::String ("X1");
    int listChanges = 0;
    session->excludedDeviceIds.changed.connect ([&] (const std::vector<int>&) { ++listChanges; });
    // The exclusion is in place before the device arrives. The second call passes a separate but
    // equal vector, which must not fire the change signal again.
    session->excludedDeviceIds.set ({ makeHidDeviceId (BuildSettings::makerVendorId, 8, excludedSerial) });
    session->excludedDeviceIds.set ({ makeHidDeviceId (BuildSettings::makerVendorId, 8, excludedSerial) });
    EXPECT_EQ (listChanges, 1) << "lists compare element by element";
    const auto excluded = plug (8, excludedSerial);
    EXPECT_FALSE (holdsRecord (uidOf (8, excluded)));

    const auto outdated = plug (45, "T1");   // older than its catalogue entry
    EXPECT_EQ (required.of (uidOf (45, outdated)), 1);
    EXPECT_FALSE (holdsRecord (uidOf (45, outdated)));
    rig.remove (outdated);
    // The same serial is plugged again. A count of 2 under the new uid also shows that the
    // replugged device maps to the same uid as before.
    const auto again = plug (45, "T1");
    EXPECT_EQ (required.of (uidOf (45, again)), 2) << "reported on each arrival";
    // Neither an excluded nor an outdated device may touch the list, through two arrivals and a
    // removal of the latter.
    EXPECT_EQ (listChanged.total, 0);
}

TEST_F (SessionTest, NewerFirmwareIsAnnouncedExceptForEarlyNolvarUnits)
{
    // Both units of product 105 are older than 1.0.0, yet only the one at 0.3.0 is announced. The
    // one at 0.2.9 stays silent but still gets its record.
    firmware.latest[105] = { 1, 0, 0 };
    firmware.latest[8] = { 1, 2, 3 };              // equal is not newer
    start();
    const auto early = plug (105, "N1", 0x0029);   // 0.2.9
    const auto ready = plug (105, "N2", 0x0030);   // 0.3.0
    const auto current = plug (8, "W1");

    EXPECT_EQ (available.of (uidOf (105, early)), 0);
    EXPECT_EQ (available.of (uidOf (105, ready)), 1);
    EXPECT_EQ (available.of (uidOf (8, current)), 0);
    EXPECT_TRUE (holdsRecord (uidOf (105, early)));
    EXPECT_TRUE (holdsRecord (uidOf (105, ready)));
}

TEST_F (SessionTest, SuspensionDetachesAfterThePostedTaskAndHoldsArrivalsBack)
{
    const auto microphone = plug (8, "M1");
    // Set before start(), so the session is built while the application is already suspended.
    appSuspended.set (true);
    start();

    // The reference is kept across suspension and resume: the same record is detached and later
    // attached again, not replaced.
    auto& record = session->getDeviceState (uidOf (8, microphone));
    EXPECT_TRUE (record.active.get()) << "taken before the posted task runs";
    EXPECT_EQ (record.input->targetDeviceId.get(), -1) << "and built detached";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return session->suspended.get(); }));
    EXPECT_EQ (record.input->targetDeviceId.get(), -1);

    const auto late = plug (8, "M2");
    EXPECT_FALSE (holdsRecord (uidOf (8, late)));

    // Resuming also goes through the message loop. Only after it has run does the input point at
    // the microphone's id again instead of -1.
    appSuspended.set (false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! session->suspended.get(); }));
    EXPECT_EQ (record.input->targetDeviceId.get(), microphone.id);
    EXPECT_TRUE (holdsRecord (uidOf (8, late))) << "the resume picks up what arrived meanwhile";
}

TEST_F (SessionTest, ATaskPostedBeforeDestructionRunsNothing)
{
    plug (8, "M1");
    appSuspended.set (true);
    start();
    // The loop has not run since start(), so the task is still queued when the session dies. The
    // 50 ms that follow give it the chance to run.
    session.reset();
    testsupport::runMessageLoopFor (50);
    SUCCEED() << "the address sanitizer watches the posted task";
}

TEST_F (SessionTest, ArrivalsWaitForTheUpdateToEnd)
{
    start();
    session->updateInProgress.set (true);
    const auto arrival = plug (8, "M1");
    EXPECT_FALSE (holdsRecord (uidOf (8, arrival)));

    // Clearing the flag handles the waiting arrival at once: the record is expected without
    // running the message loop, and the list change is counted once.
    session->updateInProgress.set (false);
    EXPECT_TRUE (holdsRecord (uidOf (8, arrival)));
    EXPECT_EQ (listChanged.total, 1);
}

TEST_F (SessionTest, LookupsFindRecordsOrSharedDefaults)
{
    const auto microphone = plug (8, "M1");
    start();

    auto& held = session->getDeviceState (uidOf (8, microphone));
    EXPECT_TRUE (held.active.get());
    EXPECT_EQ (held.firmwareVersion, (FirmwareVersion { 1, 2, 3 }));

    auto& free = session->getDeviceState (UID {});
    EXPECT_EQ (free.deviceId, -1);
    EXPECT_NE (&free, &held);

    // These checks compare addresses. Two different unknown uids must yield the very same default
    // object, and each of the four lookups has such a default.
    auto& unmatched = session->getDeviceState ({ 999, 5 });
    EXPECT_EQ (&unmatched, &session->getDeviceState ({ 998, 6 }));
    EXPECT_NE (&unmatched, &free) << "the empty uid finds a free record, not the default";
    EXPECT_EQ (&session->getWirelessState ({ 999, 5 }), &session->getWirelessState ({ 1, 3 }));
    EXPECT_EQ (&session->getConsoleSettings ({ 999, 5 }), &session->getConsoleSettings ({ 1, 3 }));
    EXPECT_EQ (&session->getDeviceSettings ({ 999, 5 }), &session->getDeviceSettings ({ 1, 3 }));
    EXPECT_EQ (&session->getWirelessState (uidOf (8, microphone)), &held.wireless);

    // Both halves must match.
    EXPECT_NE (&session->getDeviceState ({ microphone.id, 3 }), &held);

    // The writable lookup finds the active record only, never a default nor a free record.
    EXPECT_EQ (session->findActiveDeviceState (uidOf (8, microphone)), &held);
    EXPECT_EQ (session->findActiveDeviceState ({ 999, 5 }), nullptr);
    EXPECT_EQ (session->findActiveDeviceState ({ microphone.id, 3 }), nullptr);
    EXPECT_EQ (session->findActiveDeviceState (UID {}), nullptr);
}

TEST_F (SessionTest, InputReadinessNeedsBothInputsOfATwoInputDeviceAndALinkedConsole)
{
    const auto ubrix = plug (35, "U1");
    const auto console = plug (85, "C1");
    start();
    const auto ubrixUid = uidOf (35, ubrix), consoleUid = uidOf (85, console);

    EXPECT_EQ (session->getDeviceState (ubrixUid).input->channel.get(), 1);
    EXPECT_EQ (session->getDeviceState (ubrixUid).input2->channel.get(), 2);

    // The endpoints report channels 1 and 2. Adding them one at a time shows that the first input
    // alone is not enough.
    readyChannels->insert (1);
    EXPECT_FALSE (session->isInputReady (ubrixUid)) << "only the first input";
    readyChannels->insert (2);
    EXPECT_TRUE (session->isInputReady (ubrixUid));

    // With channels 0, 1 and 2 all ready, only the state of the link is left to decide the
    // console's answer.
    readyChannels->insert (0);
    SyncMultiClient consoleTree;
    auto& consoleRecord = session->getDeviceState (consoleUid);
    auto link = std::make_unique<SyncTreeDevice> (&consoleTree, rig.registry());
    // Ownership moves into the record on the next line. The raw pointer stays usable until the
    // record's device is reset at the end.
    auto* linkPtr = link.get();
    consoleRecord.device = std::move (link);
    EXPECT_FALSE (session->isInputReady (consoleUid)) << "link not ready";
    linkPtr->synced.set (true);
    EXPECT_TRUE (session->isInputReady (consoleUid));

    EXPECT_FALSE (session->isInputReady ({ 999, 1 }));
    // The link refers to consoleTree, a local that dies before the fixture's session, so it has to
    // be dropped here.
    consoleRecord.device.reset();
}

TEST_F (SessionTest, ActiveUidsSortByKindThenSignedDeviceId)
{
    start();
    // The values separate the sort keys: kinds 4, 20 and 31 come before any device id counts, and
    // within kind 31 the id -5 precedes 2, which an unsigned comparison would reverse.
    const std::vector<UID> claimed { { 3, 20 }, { 2, 31 }, { 9, 4 }, { -5, 31 }, { 7, 22 } };
    for (const auto& uid : claimed)
        session->activateRecord (uid);   // no such device: claimed, not active
    EXPECT_TRUE (session->getActiveDeviceUids().empty());

    // The record of kind 22 stays claimed but inactive, so it must be missing from the sorted
    // result.
    for (const auto& uid : claimed)
        if (uid.kind != 22)
            session->getDeviceState (uid).active.set (true);
    EXPECT_EQ (session->getActiveDeviceUids(), (std::vector<UID> { { 9, 4 }, { 3, 20 }, { -5, 31 }, { 2, 31 } }));
}

TEST (SessionQueries, TransmitterChannelsCompareWithTheirOwnProductOrThe45)
{
    // A receiver reports one transmitter, on its second channel.
    struct Case { std::uint16_t product; const char* word; bool outdated; };
    // The word packs the version as hex digits: 0x110 is 1.1.0, older than 1.2.0, while 0x120 is
    // equal and passes. For the 41, 0x11f is newer than its own 1.0.0 but older than 1.2.0, so the
    // result tells which entry was used. With no entry, even 0.0.1 is not outdated.
    const Case cases[] {
        { 110, "word=0x110", true },  { 110, "word=0x120", false },   // against the 45's 1.2.0
        { 41, "word=0x11f", true },                                   // the 45's, not its own 1.0.0
        { 95, "word=0x150", true },   { 95, "word=0x200", false },    // its own 2.0.0
        { 86, "word=0x001", false },                                  // its own, which the catalogue lacks
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.product) + " " + c.word);
        // A fresh rig for each case, so signal counts start from zero and no earlier receiver is
        // still present.
        devicetest::SessionRig s;
        CatalogueScope versions ({ { 42, {}, "", std::nullopt }, { 41, { 1, 0, 0 }, "", std::nullopt },
                                   { 45, { 1, 2, 0 }, "", std::nullopt }, { 95, { 2, 0, 0 }, "", std::nullopt } });
        devicetest::UidSignalLog required;
        required.connect (s.session->firmwareUpdateRequired);
        const auto rx = s.plugPrepared (42, "RX", [&] (auto& device) {
            auto& script = s.adopt (std::make_unique<wirelesstest::WirelessUnitScript> (device));
            // Product 0 marks the first channel as empty. The next reply puts the transmitter
            // under test on the second channel.
            script.setGet (11, wirelesstest::statusRecord ({ "product=0" }));
            script.setGet (12, wirelesstest::statusRecord ({ "serial=7", c.word, "product=" + juce::String (c.product) }));
            script.setGet (16, wirelesstest::nameField ("Tx"));
        });
        // A channel is addressed by the receiver's own device id together with a channel kind, not
        // by an id of its own.
        const UID channel { rx.id, DeviceKind::secondChannel };
        // The channel turns up only after exchanges on the message loop, hence the wait of up to
        // ten seconds. The checks below mean nothing without it, so a timeout ends the test.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return s.channelsAdded.of (channel) == 1; }, 10000));

        EXPECT_EQ (s.session->isTransmitterFirmwareOutdated (channel), c.outdated);
        EXPECT_EQ (required.of (channel), c.outdated ? 1 : 0);
        EXPECT_EQ (s.holds (channel), ! c.outdated) << "an outdated transmitter gets no record";
        EXPECT_FALSE (s.session->isTransmitterFirmwareOutdated ({ rx.id, DeviceKind::firstChannel })) << "an empty channel";
        EXPECT_FALSE (s.session->isTransmitterFirmwareOutdated (s.uidOf (42, rx))) << "not a channel";
    }
}
