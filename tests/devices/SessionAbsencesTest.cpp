// The session through a device's absences: firmware updates, suspension, the switch of a transmitter
// to mass storage, and the drives of unconnected consoles. Devices are scripted; the clock of the
// mass-storage switch is stepped by the tests, which run the timer's ticks themselves.

#include <devices/session/DeviceKinds.h>
#include <devices/session/FactoryDefaultSteps.h>
#include <devices/session/Session.h>
#include <devices/usb/ZentriSeries.h>
#include <devices/wireless/WirelessTxDevice.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <hid/SyncTreeDevice.h>
#include <platform/volumes/LinuxVolumeSystem.h>

#include <support/CatalogueScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedUsbMic.h>
#include <support/ScriptedConsole.h>
#include <support/ScriptedHidRig.h>
#include <support/VolumeFixture.h>
#include <sync/Identifiers.h>

#include <gtest/gtest.h>

#include <map>

using testsupport::ScriptedHidRig;
using UID = BaseSessionInfo::UID;

namespace
{
/** A device object that logs every target it is given. */
struct TargetLog final : CommsTargeteable
{
    explicit TargetLog (HidDevices& registry) : CommsTargeteable (registry)
    {
        targetDeviceId.changed.connect ([this] (int id) { targets.push_back (id); });
    }
    std::vector<int> targets;
};

juce::String run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments))
        return "cannot start " + arguments[0];
    return process.readAllProcessOutput();
}

// Gives each test a scripted HID rig, a firmware updater, a set of fake volumes and a clock that
// moves only when told to. The session is not built here: start() does that, so a test decides
// which devices are there already and which arrive later.
class SessionAbsences : public ::testing::Test
{
protected:
    SessionAbsences()
        : catalogue ({ { 8, {}, "Wendro", std::nullopt }, { 51, {}, "Pettar", std::nullopt }, { 62, {}, "", std::nullopt },
                       { 74, {}, "ZelbinUsb", std::nullopt }, { 84, {}, "Ombril", std::nullopt },
                       { 85, {}, "Brozel", std::nullopt }, { 105, {}, "Nolvar", std::nullopt },
                       { 106, {}, "Nolvar RX", std::nullopt } })
    {
    }

    // The session refers to the rig, the updater, the volumes and the clock, so it has to go
    // before them.
    ~SessionAbsences() override { session.reset(); }

    ScriptedHidRig::Plugged plug (std::uint16_t productId, const juce::String& serial, std::uint16_t version = 0x0123,
                                  std::uint32_t outputLength = 65)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.serialNumber = serial;
        d.versionNumber = version;
        d.outputReportLength = outputLength;

        // A microphone's object talks to it as soon as it is created: it answers like the device,
        // installed before the session sees the arrival.
        const bool microphone = productId == 51 || productId == 58 || productId == 62 || productId == 74 || productId == 84;
        // updateInProgress serves as a gate here: while it is true the session leaves an arrival
        // alone, and clearing it lets the session take the device up once its scripted answers
        // exist. If an update is already running the flag is left untouched, since clearing it
        // afterwards would end the hold of that update.
        const bool holdArrivals = microphone && session != nullptr && ! session->updateInProgress.get();
        if (holdArrivals)
            session->updateInProgress.set (true);
        auto plugged = rig.plug (d);
        if (microphone)
            microphones.push_back (std::make_unique<testsupport::ScriptedUsbMic> (*plugged.device));
        if (holdArrivals)
            session->updateInProgress.set (false);
        return plugged;
    }

    void start()
    {
        session = std::make_unique<Session> (rig.registry(), updater, appSuspended, CommsInputDevice::ImplFactory {}, &volumes,
                                             [this] { return clock; });
        session->deviceListChanged.connect ([this] (const UID& uid) { ++listChanged[{ uid.deviceId, uid.kind }]; });
    }

    int listChangesOf (const UID& uid) const
    {
        const auto c = listChanged.find ({ uid.deviceId, uid.kind });
        return c == listChanged.end() ? 0 : c->second;
    }

    // For a uid without a record, getDeviceState() hands back a record with another id, so the ids
    // must be compared.
    bool holds (const UID& uid) { return uid.isValid() && session->getDeviceState (uid).deviceId == uid.deviceId; }

    // Puts a logging object into the device's record, which then owns it. The target is set before
    // the move, so the log begins with the device's own id. The returned reference is valid only
    // while the record keeps the object.
    TargetLog& giveObject (const UID& uid)
    {
        auto object = std::make_unique<TargetLog> (rig.registry());
        object->targetDeviceId.set (uid.deviceId);
        auto& ref = *object;
        session->getDeviceState (uid).device = std::move (object);
        return ref;
    }

    void updateStarts (int deviceId)
    {
        updater.deviceId.set (deviceId);
        updater.stateChanged (FirmwareUpdater::State::WaitingForFirmware);
        updater.stateChanged (FirmwareUpdater::State::Updating);   // repeated steps change nothing more
    }

    testsupport::CatalogueScope catalogue;
    ScriptedHidRig rig;
    GenericFirmwareUpdater updater { rig.registry(), nullptr };
    LocalProperty<bool> appSuspended { false };
    testsupport::VolumeFixture fixture;
    std::vector<juce::StringArray> commands;
    // Commands issued by the volume system are recorded and reported as successful instead of
    // being run.
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(),
                                          [this] (const juce::StringArray& c) { commands.push_back (c); return true; },
                                          fixture.deviceNodes() };
    std::int64_t clock = 1000000;
    std::map<std::pair<int, int>, int> listChanged;
    std::vector<std::unique_ptr<testsupport::ScriptedUsbMic>> microphones;   // outlive the session's objects
    std::unique_ptr<Session> session;
};
} // namespace

//==============================================================================
TEST_F (SessionAbsences, AnUpdatedDeviceKeepsItsRecordAndIsReattachedOrReleased)
{
    // Each round has its own serial and its own session. The list changes once on activation and
    // once when the update ends, whether the device is reattached or its record released, hence 1
    // before finished() and 2 after it on both paths.
    for (const bool comesBack : { true, false })
    {
        SCOPED_TRACE (comesBack ? "comes back" : "stays away");
        listChanged.clear();
        start();
        auto microphone = plug (8, comesBack ? "M1" : "M2", 0x0123);
        const auto uid = makeDeviceUid (8, microphone.id);
        auto& record = session->getDeviceState (uid);
        auto& object = giveObject (uid);

        updateStarts (microphone.id);
        EXPECT_EQ (object.targets, (std::vector<int> { microphone.id, -1 }));
        EXPECT_EQ (record.input->targetDeviceId.get(), -1);

        rig.remove (microphone);
        EXPECT_TRUE (holds (uid)) << "the removal during the update keeps the record";
        EXPECT_TRUE (record.active.get());
        if (comesBack)
        {
            // Product and serial are the same, so the device has its old id and fits the record
            // that waited for it. Version 0x0124 reads as 1.2.4, one digit per hexadecimal place.
            microphone = plug (8, "M1", 0x0124);
            EXPECT_EQ (session->getActiveDeviceUids().size(), 1u) << "the arrival takes no second record";
        }
        EXPECT_EQ (listChangesOf (uid), 1) << "its activation only";

        updater.finished (FirmwareUpdater::State::Succeeded);
        if (comesBack)
        {
            EXPECT_EQ (object.targets.back(), microphone.id);
            EXPECT_EQ (record.input->targetDeviceId.get(), microphone.id);
            EXPECT_EQ (record.firmwareVersion, (FirmwareVersion { 1, 2, 4 }));
        }
        else
        {
            EXPECT_FALSE (holds (uid));
        }
        EXPECT_EQ (listChangesOf (uid), 2);

        // A finished signal with no update behind it changes nothing.
        updater.finished (FirmwareUpdater::State::Failed);
        EXPECT_EQ (listChangesOf (uid), 2);

        session.reset();
        if (comesBack)
            rig.remove (microphone);
    }
}

TEST_F (SessionAbsences, OlderMicrophonesAreMarkedForTheResetAfterTheirUpdate)
{
    struct Case { std::uint16_t productId; std::uint16_t version; bool marked; };
    // The pairs sit on either side of a limit per product: 51 is marked at 1.0.5 but not at 1.0.6,
    // 74 at 1.1.8 but not at 1.1.9, 84 at 1.1.3 but not at 1.1.4. Product 8 is no microphone and
    // stays unmarked even at version 0.
    const Case cases[] {
        { 51, 0x0105, true },  { 51, 0x0106, false }, { 62, 0x0106, true }, { 74, 0x0118, true },
        { 74, 0x0119, false }, { 84, 0x0113, true },  { 84, 0x0114, false }, { 8, 0x0000, false },
    };
    start();
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.productId) + " at " + juce::String::toHexString (c.version));
        const auto device = plug (c.productId, "U" + juce::String (++n), c.version);
        updateStarts (device.id);
        // The mark is there as soon as the update starts, judged by the version the device had on
        // arrival.
        EXPECT_EQ (session->isResetPending (device.id), c.marked);
        updater.finished (FirmwareUpdater::State::Succeeded);
    }

    // The reset goes to a microphone object once, and the id leaves the list.
    ZentriSeries pettar (rig.registry(), 0, -1);
    // An id that is not in the list resets nothing. A match marks the microphone and removes both
    // copies of its id, so { 5, 7, 5 } becomes { 7 }.
    std::vector<int> pending { 5, 7, 5 };
    FactoryDefaultSteps::applyResetPending (pending, pettar, 8);
    EXPECT_FALSE (pettar.resetPending.get());
    FactoryDefaultSteps::applyResetPending (pending, pettar, 5);
    EXPECT_TRUE (pettar.resetPending.get());
    EXPECT_EQ (pending, (std::vector<int> { 7 }));
}

// A receiver and the transmitter on its channel share one device id and differ only by kind.
// Detaching and reattaching by id alone would hit whichever record comes first, so the test puts a
// channel's record ahead of the receiver's.
TEST_F (SessionAbsences, AReceiverIsDetachedItselfAndNotItsEarlierChannelRecord)
{
    start();
    // The filler occupies the first record until the receiver has its own; removing it leaves a
    // gap in front for the channel.
    const auto filler = plug (8, "F1");
    const auto receiver = plug (106, "R1", 0x0029);   // early firmware: no update questions
    const auto receiverUid = makeDeviceUid (106, receiver.id);
    ASSERT_EQ (receiverUid.kind, 13);
    rig.remove (filler);

    const UID channelUid { receiver.id, DeviceKind::firstChannel };
    session->activateRecord (channelUid);   // takes the free record before the receiver's
    auto& channel = session->getDeviceState (channelUid);
    auto& own = session->getDeviceState (receiverUid);
    ASSERT_LT (&channel, &own);
    channel.firmwareVersion = { 7, 7, 7 };   // the transmitter's

    updateStarts (receiver.id);
    EXPECT_EQ (own.input->targetDeviceId.get(), -1);
    // The channel keeps its target during the receiver's update, and afterwards only the
    // receiver's record takes the new version, 0x0031 as 0.3.1.
    EXPECT_EQ (channel.input->targetDeviceId.get(), receiver.id);

    rig.remove (receiver);
    const auto back = plug (106, "R1", 0x0031);
    updater.finished (FirmwareUpdater::State::Succeeded);
    EXPECT_EQ (own.input->targetDeviceId.get(), back.id);
    EXPECT_EQ (own.firmwareVersion, (FirmwareVersion { 0, 3, 1 }));
    EXPECT_EQ (channel.firmwareVersion, (FirmwareVersion { 7, 7, 7 }));
}

// An exclusion releases a record whose device is attached, but a record detached for a running
// update is left in place.
TEST_F (SessionAbsences, ExcludingAnActiveDeviceReleasesItUnlessItIsAway)
{
    const auto kept = plug (8, "K1");
    const auto dropped = plug (8, "D1");
    start();
    updateStarts (kept.id);

    session->excludedDeviceIds.set ({ kept.id, dropped.id });
    EXPECT_TRUE (holds (makeDeviceUid (8, kept.id))) << "detached for its update";
    EXPECT_FALSE (holds (makeDeviceUid (8, dropped.id)));

    rig.remove (dropped);
    plug (8, "D1");
    EXPECT_FALSE (holds (makeDeviceUid (8, dropped.id))) << "its arrival is ignored";
}

//==============================================================================
TEST_F (SessionAbsences, TheResumeAddsWhatArrivedAndReattachesEachAwayDeviceOnce)
{
    start();
    const auto a = plug (8, "A1");
    const auto b = plug (8, "B1");
    auto& objectA = giveObject (makeDeviceUid (8, a.id));
    updateStarts (a.id);
    updateStarts (b.id);
    // The later checks count from this snapshot: a device reattached by the resume must add
    // exactly one list change. Two would mean that it was reattached twice.
    const auto changesBefore = listChanged;

    appSuspended.set (true);
    // The change of appSuspended does not reach the session at once; it takes a turn of the
    // message loop, so the test waits for suspended.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return session->suspended.get(); }));
    EXPECT_EQ (session->getDeviceState (makeDeviceUid (8, b.id)).input->targetDeviceId.get(), -1);

    const auto late = plug (8, "L1");
    EXPECT_FALSE (holds (makeDeviceUid (8, late.id)));
    updater.finished (FirmwareUpdater::State::Succeeded);   // ignored while suspended

    appSuspended.set (false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! session->suspended.get(); }));
    EXPECT_TRUE (holds (makeDeviceUid (8, late.id)));
    EXPECT_EQ (listChangesOf (makeDeviceUid (8, a.id)), changesBefore.at ({ a.id, makeDeviceUid (8, a.id).kind }) + 1);
    EXPECT_EQ (listChangesOf (makeDeviceUid (8, b.id)), listChangesOf (makeDeviceUid (8, a.id)));
    EXPECT_EQ (objectA.targets.back(), a.id);
    EXPECT_EQ (session->getDeviceState (makeDeviceUid (8, b.id)).input->targetDeviceId.get(), b.id);

    // Both are attached again: the late finished signal finds nothing more to do.
    updater.finished (FirmwareUpdater::State::Succeeded);
    EXPECT_EQ (objectA.targets.back(), a.id);
}

// During suspension the link has to stop, and synced turning false shows it. After the resume a
// second full sync must run, since the console's state may have moved on meanwhile; the count of
// answered requests tells a new sync from a flag merely set again.
TEST_F (SessionAbsences, ASuspendedConsoleStopsItsLinkAndSyncsAfresh)
{
    juce::ValueTree tree (IDs::Dravel);
    tree.appendChild (juce::ValueTree (IDs::SYSTEM), nullptr);
    const auto console = plug (85, "C1", 0x0123, 256);
    testsupport::ScriptedConsole peer (*console.device, tree);
    start();

    SyncMultiClient consoleTree;
    auto link = std::make_unique<SyncTreeDevice> (&consoleTree, rig.registry(), &volumes);
    auto& device = *link;
    const auto uid = makeDeviceUid (85, console.id);
    session->getDeviceState (uid).device = std::move (link);
    device.targetDeviceId.set (console.id);
    device.enabled.set (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return device.synced.get(); }, 10000));
    const int requests = peer.requestsAnswered;

    appSuspended.set (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return session->suspended.get(); }));
    EXPECT_FALSE (device.synced.get());

    appSuspended.set (false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return device.synced.get(); }, 10000));
    EXPECT_GT (peer.requestsAnswered, requests) << "the console sent a full sync again";
    // The link points to consoleTree, a local that ends before the fixture does, so the session
    // and the link in its record must go first.
    session.reset();
}

//==============================================================================
namespace
{
/** A directly connected transmitter whose record's switch the test drives tick by tick. */
class MassStorageSwitch : public SessionAbsences
{
protected:
    // Builds the state the tests share: one transmitter in the first record, and a mounted volume
    // whose serial is the one the transmitter reports. The session recognises the transmitter's
    // drive by that serial.
    void SetUp() override
    {
        start();
        transmitter = plug (105, "T1", 0x0029);   // a Nolvar transmitter, kind 14, before 0.3.0: no questions
        answerAll (*transmitter.device);
        uid = makeDeviceUid (105, transmitter.id);
        ASSERT_TRUE (DeviceKind::isDirectlyConnectedTransmitter (uid.kind));
        record = &session->getDeviceState (uid);
        // { -1, 0 } finds the first free record, so with one device attached the record just
        // before it is number 0. The tests depend on this because a record's switch runs on the
        // timer with the record's number, here timerCallback (0).
        ASSERT_EQ (record, &session->getDeviceState ({ -1, 0 }) - 1) << "the first record";

        takeObject();

        fixture.addMount ("tx", "loop1");
        const auto image = fixture.deviceNodes().getChildFile ("loop1").getFullPathName();
        // mkfs.vfat creates the file with -C and gives it the serial C0FFEE with -i, matching
        // reportedSerial. The file takes the place of the block device, so the serial can be read
        // from a real FAT volume.
        run ({ "/sbin/mkfs.vfat", "-C", "-i", "C0FFEE", image, "1440" });
        ASSERT_TRUE (fixture.deviceNodes().getChildFile ("loop1").existsAsFile());
    }

    /** The session's own object, bound and connected as the program makes it; it reads nothing back,
        so its storage's serial is given here. */
    void takeObject()
    {
        tx = dynamic_cast<WirelessTxDevice*> (record->device.get());
        ASSERT_NE (tx, nullptr);
        tx->volumeSerial.set (reportedSerial);
    }

    /** The transmitter acknowledges every command and reports reportedSerial as its storage's serial. */
    void answerAll (testsupport::ScriptedHidDevice& device)
    {
        device.onWrite ([this, &device] (const testsupport::Bytes& report) {
            const auto serial = reportedSerial;
            // Report 15 carries the serial with its low byte first: 0x00C0FFEE goes out as EE FF
            // C0 00. The value is read at each write, so a test can change reportedSerial later
            // on.
            if (report[0] == 15)
                device.pushInputReport ({ 15, 0, 0x41, 0, (std::uint8_t) serial, (std::uint8_t) (serial >> 8),
                                          (std::uint8_t) (serial >> 16), (std::uint8_t) (serial >> 24) });
            else
                device.pushInputReport ({ report[0], report.size() > 1 ? report[1] : std::uint8_t { 0 }, 0x41 });
        });
    }

    /** Steps the clock to ms after the request, one 500 ms tick at a time, while the timer runs. */
    void tickUntil (std::int64_t ms)
    {
        // Times count from the request, so successive calls add up: tickUntil (2500) makes five
        // ticks and tickUntil (3000) after it one more. The clock goes on even when the timer has
        // stopped, as real time would.
        while (clock + Session::massStoragePollMs <= requestedAt + ms)
        {
            clock += Session::massStoragePollMs;
            if (session->isTimerRunning (0))
                session->timerCallback (0);
        }
    }

    void request()
    {
        // The time is noted before the state is set because the set starts the timer at once.
        requestedAt = clock;
        record->wireless.massStorageState.set (MassStorageState::requested);
    }

    int commandsWritten (testsupport::ScriptedHidDevice& device) const
    {
        int n = 0;
        for (const auto& report : device.getWrittenReports())
        {
            const testsupport::Bytes expected { 1, 0x51, 0, 0, 0, 0, 0, 0, 0 };
            if (report.bytes.size() >= expected.size() && std::equal (expected.begin(), expected.end(), report.bytes.begin()))
                ++n;
        }
        return n;
    }

    std::uint32_t reportedSerial = 0x00C0FFEE;
    ScriptedHidRig::Plugged transmitter;
    UID uid;
    DeviceState* record = nullptr;
    WirelessTxDevice* tx = nullptr;
    std::int64_t requestedAt = 0;
};
} // namespace

// The timeline is: command at 3000 ms together with the detaching, wait counted from the tick at
// 3500, drive shown at 6500. Success leaves the state at requested; the path in massStorageText is
// what marks the drive as found.
TEST_F (MassStorageSwitch, ATransmitterThatStaysOnHidShowsItsDrive)
{
    request();
    EXPECT_TRUE (session->isTimerRunning (0));
    tickUntil (2500);
    EXPECT_EQ (commandsWritten (*transmitter.device), 0);
    tickUntil (3000);
    EXPECT_EQ (commandsWritten (*transmitter.device), 1);
    EXPECT_EQ (tx->targetDeviceId.get(), -1);
    EXPECT_EQ (record->input->targetDeviceId.get(), -1);

    tickUntil (6000);   // the wait for the drive began at the first tick after the command
    EXPECT_TRUE (record->wireless.massStorageText.get().isEmpty());
    EXPECT_EQ (listChangesOf (uid), 1);
    tickUntil (6500);
    EXPECT_EQ (record->wireless.massStorageText.get(), fixture.media ("tx").getFullPathName());
    EXPECT_EQ (tx->targetDeviceId.get(), transmitter.id);
    EXPECT_EQ (record->input->targetDeviceId.get(), transmitter.id);
    EXPECT_EQ (record->wireless.massStorageState.get(), MassStorageState::requested);
    EXPECT_EQ (listChangesOf (uid), 2);
    EXPECT_FALSE (session->isTimerRunning (0));
}

// Leaving after the command is part of the switch, so the record outlives the removal; what
// releases it is still being away five seconds after the command.
TEST_F (MassStorageSwitch, ATransmitterAwayFiveSecondsAfterTheCommandIsReleased)
{
    reportedSerial = 0x12345678;   // no drive shows up
    tx->volumeSerial.set (reportedSerial);
    request();
    tickUntil (3000);
    rig.remove (transmitter);
    EXPECT_TRUE (holds (uid)) << "its departure was expected";

    // Back on HID without its drive: asked once more.
    const auto again = plug (105, "T1", 0x0029);
    answerAll (*again.device);
    // The second command goes out on arrival, without a tick. No clock time has passed since the
    // first one, so the five seconds run from 3000 ms either way.
    EXPECT_EQ (commandsWritten (*again.device), 1);
    rig.remove (again);

    tickUntil (3000 + 4500);
    EXPECT_TRUE (holds (uid));
    tickUntil (3000 + 5000);
    EXPECT_FALSE (holds (uid));
    EXPECT_FALSE (session->isTimerRunning (0));
}

// The limit runs from the command at 3000 ms: the tick at 25500 still waits and the one at 26000
// fails. Failure also reattaches the object and stops the timer, so the transmitter can be used
// again.
TEST_F (MassStorageSwitch, NoDriveWithinTwentyThreeSecondsIsAFailure)
{
    reportedSerial = 0x12345678;
    tx->volumeSerial.set (reportedSerial);
    request();
    tickUntil (3000 + 22500);
    EXPECT_EQ (record->wireless.massStorageState.get(), MassStorageState::requested);
    EXPECT_EQ (tx->targetDeviceId.get(), -1);
    tickUntil (3000 + 23000);
    EXPECT_EQ (record->wireless.massStorageState.get(), MassStorageState::failed);
    EXPECT_EQ (tx->targetDeviceId.get(), transmitter.id);
    EXPECT_TRUE (record->wireless.massStorageText.get().isEmpty());
    EXPECT_FALSE (session->isTimerRunning (0));
}

TEST_F (MassStorageSwitch, ACancelStopsTheSwitchWithoutALaterFailure)
{
    reportedSerial = 0x12345678;
    tx->volumeSerial.set (reportedSerial);
    request();
    tickUntil (3500);
    EXPECT_EQ (tx->targetDeviceId.get(), -1);
    const int changes = listChangesOf (uid);

    // Going back to normal takes effect within this call: the target returns, the timer stops and
    // the list changes once.
    record->wireless.massStorageState.set (MassStorageState::normal);
    EXPECT_EQ (tx->targetDeviceId.get(), transmitter.id);
    EXPECT_FALSE (session->isTimerRunning (0));
    EXPECT_EQ (listChangesOf (uid), changes + 1);

    // Thirty seconds go past the 23 s limit, so a switch that had survived the cancel would have
    // turned the state to failed by now.
    tickUntil (3000 + 30000);
    EXPECT_EQ (record->wireless.massStorageState.get(), MassStorageState::normal);
    EXPECT_EQ (listChangesOf (uid), changes + 1);

    // A new request waits its full time again.
    reportedSerial = 0x00C0FFEE;
    tx->volumeSerial.set (reportedSerial);
    request();
    tickUntil (6000);
    EXPECT_TRUE (record->wireless.massStorageText.get().isEmpty());
    tickUntil (6500);
    EXPECT_FALSE (record->wireless.massStorageText.get().isEmpty());
}

// Records are reused, so a switch left behind by a released record would act on whatever takes its
// place. Both kinds of successor are tried: the same transmitter returning, and a console drive.
TEST_F (MassStorageSwitch, ARecordReleasedBeforeTheCommandKeepsNoSwitch)
{
    // The fixture's console volume is there from the start; the drive watch has not run yet.
    for (const bool consoleDrive : { false, true })
    {
        SCOPED_TRACE (consoleDrive ? "a console drive takes the record" : "the transmitter takes it again");
        request();
        tickUntil (1000);
        rig.remove (transmitter);   // before the command: an ordinary removal
        EXPECT_FALSE (holds (uid));
        EXPECT_FALSE (session->isTimerRunning (0)) << "the released record's switch ended with it";

        const UID taker = consoleDrive ? UID { 0, DeviceKind::consoleDrive } : uid;
        if (consoleDrive)
        {
            session->timerCallback (Session::driveWatchTimerId);
        }
        else
        {
            transmitter = plug (105, "T1", 0x0029);
            answerAll (*transmitter.device);
        }
        ASSERT_TRUE (holds (taker));
        ASSERT_EQ (&session->getDeviceState (taker), record) << "the same record";
        const int changes = listChangesOf (taker);

        // Long enough for the command at 3 s and the failure at 26 s that a leftover switch would
        // bring.
        tickUntil (30000);
        EXPECT_TRUE (holds (taker));
        EXPECT_EQ (record->wireless.massStorageState.get(), MassStorageState::normal);
        EXPECT_EQ (listChangesOf (taker), changes);

        if (consoleDrive)
        {
            // Without the folder the volume no longer counts as a console's, the drive watch frees
            // the first record and the transmitter can take it again.
            fixture.media ("CONSOLE").getChildFile ("Dravel").deleteRecursively();
            session->timerCallback (Session::driveWatchTimerId);
            transmitter = plug (105, "T1", 0x0029);
            answerAll (*transmitter.device);
            ASSERT_TRUE (holds (uid));
        }
        // The transmitter's return gave the record a new object, so tx has to be fetched again;
        // the old pointer is dead.
        takeObject();
    }

    // A new request waits its full time again.
    request();
    tickUntil (6000);
    EXPECT_TRUE (record->wireless.massStorageText.get().isEmpty());
    tickUntil (6500);
    EXPECT_EQ (record->wireless.massStorageText.get(), fixture.media ("tx").getFullPathName());
}

TEST_F (MassStorageSwitch, AChargeCaseGetsNoCommandButIsStillDetached)
{
    record->wireless.chargeCasePresent.set (true);
    request();
    tickUntil (3000);
    EXPECT_EQ (commandsWritten (*transmitter.device), 0);
    EXPECT_EQ (tx->targetDeviceId.get(), -1);
}

TEST_F (MassStorageSwitch, AFailedCommandFailsAtOnceWithoutDetaching)
{
    request();
    transmitter.device->failWrites (-1);
    // The failed write ends the switch in the same tick, without a wait for the drive, and the
    // target still holds the transmitter's id.
    tickUntil (3000);
    EXPECT_EQ (record->wireless.massStorageState.get(), MassStorageState::failed);
    EXPECT_EQ (tx->targetDeviceId.get(), transmitter.id);
    transmitter.device->failWrites (0);
}

TEST (VolumeSerialText, LowerCaseHexadecimalWithoutLeadingZeros)
{
    // Dropping leading zeros must still leave one digit for a serial of 0.
    const std::pair<std::uint32_t, const char*> cases[] { { 0xC0FFEE, "c0ffee" }, { 0, "0" }, { 0x0BADF00D, "badf00d" }, { 0xFFFFFFFF, "ffffffff" } };
    for (const auto& [serial, text] : cases)
        EXPECT_EQ (Session::volumeSerialText (serial), text);
}

//==============================================================================
TEST_F (SessionAbsences, EachDriveOfAnUnconnectedConsoleHasARecordUntilItGoes)
{
    // Sets up what the watch has to tell apart. An item named Dravel marks a console's drive even
    // if it is a plain file, while the cifs and nfs mounts are passed over although they hold the
    // folder.
    fixture.addMount ("second", "loop1");
    fixture.media ("second").getChildFile ("Dravel").replaceWithText ("an item, not a folder");
    fixture.addMount ("share", "loop2", "cifs");
    fixture.media ("share").getChildFile ("Dravel").createDirectory();
    fixture.media ("nfs").getChildFile ("Dravel").createDirectory();
    start();

    session->timerCallback (Session::driveWatchTimerId);
    // A drive's id is the index of the record it takes, and its kind is 2.
    EXPECT_EQ (session->getActiveDeviceUids(), (std::vector<UID> { { 0, 2 }, { 1, 2 } }));
    EXPECT_EQ (session->getDeviceState ({ 0, 2 }).driveRoot.get(), fixture.media ("CONSOLE").getChildFile ("Dravel").getFullPathName());
    EXPECT_EQ (session->getDeviceState ({ 1, 2 }).driveRoot.get(), fixture.media ("second").getChildFile ("Dravel").getFullPathName());
    EXPECT_EQ (listChangesOf ({ 0, 2 }) + listChangesOf ({ 1, 2 }), 2);

    session->timerCallback (Session::driveWatchTimerId);
    EXPECT_EQ (listChangesOf ({ 0, 2 }) + listChangesOf ({ 1, 2 }), 2) << "nothing changed";

    fixture.removeMount ("CONSOLE");
    session->timerCallback (Session::driveWatchTimerId);
    EXPECT_EQ (session->getActiveDeviceUids(), (std::vector<UID> { { 1, 2 } }));
    EXPECT_EQ (listChangesOf ({ 0, 2 }), 2);
    // The freed record must not keep the path of its last drive.
    EXPECT_EQ (session->getDeviceState ({ -1, 0 }).driveRoot.get(), "");

    // An unreadable mount table lists nothing: the drive is gone as far as the session can tell.
    fixture.mountInfo().deleteFile();
    session->timerCallback (Session::driveWatchTimerId);
    EXPECT_TRUE (session->getActiveDeviceUids().empty());
}

TEST_F (SessionAbsences, AConnectedConsolesOwnDriveLeavesTheDriveList)
{
    const auto console = plug (85, "SERIAL123", 0x0123, 256);   // the model text of the fixture's CONSOLE disk
    start();
    const auto consoleUid = makeDeviceUid (85, console.id);
    ASSERT_TRUE (holds (consoleUid));

    session->timerCallback (Session::driveWatchTimerId);
    // The console is in record 0, so its drive gets id 1. It is listed as long as no link has
    // claimed the volume.
    ASSERT_EQ (session->getActiveDeviceUids(), (std::vector<UID> { { console.id, 1 }, { 1, 2 } }));

    SyncMultiClient consoleTree;
    auto link = std::make_unique<SyncTreeDevice> (&consoleTree, rig.registry(), &volumes);
    auto& device = *link;
    session->getDeviceState (consoleUid).device = std::move (link);
    device.targetDeviceId.set (console.id);
    device.enabled.set (true);

    // The next change of the lists runs the whole pass. The stick behind the storage bridge counts as
    // the console's too; the internal disk does not.
    fixture.media ("bridge stick").getChildFile ("Dravel").createDirectory();
    fixture.media ("sata").getChildFile ("Dravel").createDirectory();
    session->timerCallback (Session::driveWatchTimerId);
    // One change for the first listing, one for the drop and one for the new drive in the same
    // record. The uid { 1, 2 } therefore looks unchanged, and driveRoot shows that it now means
    // another volume.
    EXPECT_EQ (listChangesOf ({ 1, 2 }), 3) << "dropped, and the record taken again by the other drive";
    EXPECT_EQ (session->getActiveDeviceUids(), (std::vector<UID> { { console.id, 1 }, { 1, 2 } }));
    EXPECT_EQ (session->getDeviceState ({ 1, 2 }).driveRoot.get(), fixture.media ("sata").getChildFile ("Dravel").getFullPathName());

    // Its volume holds both markers: the pads match wins and ejected the volume found first.
    EXPECT_EQ ((int) device.transferMode.get(), 2);
    EXPECT_EQ (device.volumePath.get(), fixture.media ("CONSOLE").getChildFile ("pads").getFullPathName());
    // The eject went to the fixture's recorder, so a filled list is its trace.
    EXPECT_FALSE (commands.empty());
    session.reset();
}
