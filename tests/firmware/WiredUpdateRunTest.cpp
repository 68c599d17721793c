// Whole wired updates as the program runs them: the generic updater's own worker thread, the firmware
// source downloading from a local update service on its thread, the registry scanning on the
// message loop, and the device session detaching the device while it is updated and re-attaching it
// afterwards. The unit is scripted and keeps a flash.

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/DefaultFirmwareUpdater.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <platform/volumes/LinuxVolumeSystem.h>

#include <support/CatalogueScope.h>
#include <support/FirmwareServiceScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedWiredUnit.h>
#include <support/SteppedClock.h>
#include <support/VolumeFixture.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using testsupport::ScriptedWiredUnit;
using Bytes = std::vector<std::uint8_t>;
using State = FirmwareUpdater::State;

// Builds a repeatable image: eight fixed bytes, then each byte made from its own index, so index 8
// with seed 11 holds 8 * 17 + 11 = 147. The cast keeps the low eight bits, so larger sums wrap.
Bytes rawImage (std::size_t size, std::uint8_t seed = 11)
{
    Bytes b { 0x00, 0x80, 0x00, 0x20, 0x41, 0x02, 0x00, 0x08 };
    while (b.size() < size)
        b.push_back (static_cast<std::uint8_t> (b.size() * 17 + seed));
    // Matters only for a size below 8, where the fixed bytes are already too many and get cut.
    b.resize (size);
    return b;
}

// The flash content to expect after whole blocks were written. The length is rounded up and the
// gap filled with 0xFF: 4000 bytes in blocks of 256 give (4000 + 255) / 256 = 16 blocks, so 4096
// bytes with 96 of filling. An exact multiple stays as it is.
Bytes padded (Bytes image, std::size_t blockLength)
{
    image.resize ((image.size() + blockLength - 1) / blockLength * blockLength, 0xFF);
    return image;
}

constexpr int runLimitMs = 60000;

// Joins the real updater, source and session around one scripted unit. The signal handlers write
// plain members and the tests read them without a lock, which relies on the signals arriving while
// the test runs the message loop.
class WiredUpdateRun : public testing::Test
{
protected:
    WiredUpdateRun() : catalogue ({ { 26, {}, "Talmir Quarn", std::nullopt } }) {}

    // The result vectors are declared after the updater and would be destroyed before it. Taking
    // the objects down here keeps the handlers' targets alive until the updater is gone, and users
    // go before what they point to: session, updater, source.
    ~WiredUpdateRun() override
    {
        session.reset();
        generic.reset();
        source.reset();
        unit.reset();
    }

    // A fatal failure here skips the test body, so a service that did not start is not mistaken
    // for a failed download.
    void SetUp() override { ASSERT_TRUE (service.isRunning()); }

    /** A unit of product 26 with blocks of 256 bytes. */
    ScriptedWiredUnit& plugUnit()
    {
        ScriptedWiredUnit::Config config;
        config.blockLength = 256;
        config.outputReportLength = 257;
        unit = std::make_unique<ScriptedWiredUnit> (rig.system(), config);
        // The registry learns of the unit here, before a test hands its id to the updater. The
        // returned reference ends with the next reset of unit.
        rig.registry().rescan();
        return *unit;
    }

    /** The firmware source over the served manifest, the generic updater and the device session. */
    void start (const juce::String& manifest, platform::clock::Clock* clock = nullptr)
    {
        // Each object takes the one built before it. On a second call this assignment would
        // destroy a source that the old updater still points to, so the looping tests reset
        // session, updater and source first.
        source = std::make_unique<FirmwareDataOTA> (true, manifest, "", "", false, false);
        generic = std::make_unique<GenericFirmwareUpdater> (rig.registry(), source.get(), &volumes, clock);
        generic->finished.connect ([this] (State s) {
            // The id and mode are copied inside the handler because the tests check what a
            // listener sees at that moment, not what is left later.
            outcomes.push_back (s);
            idAtFinish = generic->deviceId.get();
            modeAtFinish = generic->flashMode.get();
        });
        session = std::make_unique<Session> (rig.registry(), *generic, appSuspended, CommsInputDevice::ImplFactory {}, &volumes);
    }

    /** Sets the device as the firmware window does, and follows the model's adopted ids. */
    void update (int id)
    {
        // The mode goes first because setting the id is what sets the update going.
        generic->flashMode.set (FirmwareUpdater::FlashMode::Latest);
        generic->deviceId.set (id);
        ASSERT_NE (generic->getModelUpdater(), nullptr);
        // The model updater can be reached only once the id is set, so the list lacks that first
        // id and begins with the next change. A failed assertion above leaves this helper only,
        // not the calling test.
        generic->getModelUpdater()->deviceId.changed.connect ([this] (int adopted) { adoptedIds.push_back (adopted); });
        generic->getModelUpdater()->firmwareReady.connect ([this] { ++ready; });
    }

    // The count is a total since outcomes was last cleared, so a test that updates three times
    // waits for 1, 2 and then 3.
    bool waitForOutcomes (std::size_t count, int timeoutMs = runLimitMs)
    {
        return testsupport::runMessageLoopUntil ([&] { return outcomes.size() >= count; }, timeoutMs);
    }

    // Null while there is no model updater, or when it is of another type, so callers that poll
    // must check it.
    DefaultFirmwareUpdater* model() const { return dynamic_cast<DefaultFirmwareUpdater*> (generic->getModelUpdater()); }

    /** The session's record of the unit holds it, with its input pointed at it again. */
    bool attached (int id)
    {
        // Both must match: the input's target goes to -1 while the unit is being updated, so the
        // record's id alone would not show that it was handed back.
        auto& record = session->getDeviceState (makeDeviceUid (26, id));
        return record.deviceId == id && record.input->targetDeviceId.get() == id;
    }

    testsupport::CatalogueScope catalogue;
    testsupport::FirmwareServiceScope service;
    testsupport::ScriptedHidRig rig;
    testsupport::VolumeFixture fixture;
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(), [] (const juce::StringArray&) { return true; },
                                          fixture.deviceNodes() };
    LocalProperty<bool> appSuspended { false };
    std::unique_ptr<ScriptedWiredUnit> unit;
    std::unique_ptr<FirmwareDataOTA> source;
    std::unique_ptr<GenericFirmwareUpdater> generic;
    std::unique_ptr<Session> session;

    std::vector<State> outcomes;
    std::vector<int> adoptedIds;
    int idAtFinish = 0, ready = 0;
    // Starts at a value the tests do not set, as idAtFinish starts at 0, so the expected Latest
    // and -1 can only come from the finished handler.
    FirmwareUpdater::FlashMode modeAtFinish = FirmwareUpdater::FlashMode::BuiltIn;
};
} // namespace

//==============================================================================
TEST_F (WiredUpdateRun, AMicrophoneIsUpdatedWithTheServedFirmwareAndReattached)
{
    const auto image = rawImage (4000);
    auto& u = plugUnit();
    const int normalId = u.getDeviceId();
    start (service.publishFirmware ("quarn-manifest", "main-version", "9.0.0", image));
    ASSERT_TRUE (attached (normalId));
    std::vector<int> inputTargets;
    // Connected before the update starts, so that the detaching to -1 is caught as well as the
    // return.
    session->getDeviceState (makeDeviceUid (26, normalId)).input->targetDeviceId.changed.connect ([&] (int target) {
        inputTargets.push_back (target);
    });

    update (normalId);
    ASSERT_TRUE (waitForOutcomes (1));
    // Gives the session time to take the unit back after the outcome was reported; the checks on
    // attaching below depend on it.
    testsupport::runMessageLoopFor (100);

    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (idAtFinish, -1);
    EXPECT_EQ (modeAtFinish, FirmwareUpdater::FlashMode::Latest);
    EXPECT_EQ (ready, 1);

    const auto received = u.getReceived();
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (received.front().letter, 'R');
    EXPECT_EQ (received.front().reportId, 2);
    EXPECT_EQ (received.front().productId, 26);
    // One "EP" for each block: 4000 bytes make 16 blocks of 256. The first 'R' goes to product 26
    // and moves the unit to update mode, where it is product 27; the last one, still sent to 27,
    // brings it back.
    std::string expected = "RI";
    for (int i = 0; i < 16; ++i)
        expected += "EP";
    EXPECT_EQ (u.getLetters(), expected + "R");
    for (std::size_t i = 1; i < received.size(); ++i)
        EXPECT_EQ (received[i].productId, 27) << i;
    EXPECT_EQ (u.getFlash(), padded (image, 256));

    // The unit came back in update mode with its serial and was adopted, then came back as itself.
    EXPECT_EQ (adoptedIds, (std::vector<int> { u.deviceIdIn (true), normalId, -1 }));
    EXPECT_FALSE (u.isInUpdateMode());
    EXPECT_EQ (u.getDeviceId(), normalId);
    EXPECT_TRUE (attached (normalId));
    EXPECT_EQ (inputTargets, (std::vector<int> { -1, normalId }));   // detached while it was updated
    // Not the published 9.0.0, so the record does not take its version from the manifest.
    EXPECT_EQ (session->getDeviceState (makeDeviceUid (26, normalId)).firmwareVersion, (FirmwareVersion { 2, 1, 3 }));
}

TEST_F (WiredUpdateRun, AUnitThatLeavesFailsTheUpdateAndCanBeUpdatedAgain)
{
    const auto image = rawImage (2000, 5);
    const auto manifest = service.publishFirmware ("quarn-manifest", "main-version", "9.0.0", image);

    // The mode the unit returns in decides which reset it then stays away from. From normal mode
    // that is the one into update mode; in update mode that one is not needed, so it is the one
    // after the transfer.
    for (const bool backInUpdateMode : { false, true })
    {
        SCOPED_TRACE (backInUpdateMode ? "back in update mode" : "back in normal mode");
        testsupport::SteppedClock clock;
        auto& u = plugUnit();
        const int normalId = u.getDeviceId();
        outcomes.clear();
        start (manifest, &clock);

        // Unplugged in the middle of the transfer: the next command finds no device.
        u.leaveAfterBlocks (2);
        // 2000 bytes make 8 blocks, so leaving after 2 is well inside the transfer.
        update (normalId);
        ASSERT_TRUE (waitForOutcomes (1));
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        EXPECT_EQ (generic->deviceId.get(), -1);
        EXPECT_EQ (u.getBlocksWritten(), 2);
        rig.registry().rescan();
        EXPECT_FALSE (attached (normalId));   // gone: its record was let go, not kept for it

        // Unplugged after a reset: the watchdog ends the wait for it, and only then.
        u.comeBack (backInUpdateMode);
        rig.registry().rescan();
        // Read only after the return, since the unit has a different id in update mode.
        const int backId = u.getDeviceId();
        u.stayAwayAfterReset();
        update (backId);
        const int waitingStep = backInUpdateMode ? DefaultFirmwareUpdater::waitingForReturn : DefaultFirmwareUpdater::waitingInUpdateMode;
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return model() != nullptr && model()->getStep() == waitingStep; }, runLimitMs));
        // Real time passes but the stepped clock stands still, so the worker keeps stepping and
        // the watchdog must not end the wait.
        testsupport::runMessageLoopFor (1200);   // a few of the worker's steps
        EXPECT_EQ (outcomes.size(), 1u);
        // Now the job's clock jumps by the whole watchdog time, and the second failure is due.
        clock.advance (DefaultFirmwareUpdater::watchdogMs);
        ASSERT_TRUE (waitForOutcomes (2));
        EXPECT_EQ (outcomes.back(), State::Failed);
        EXPECT_EQ (generic->deviceId.get(), -1);

        // Plugged back once more: this time the update runs through.
        u.comeBack (backInUpdateMode);
        rig.registry().rescan();
        update (u.getDeviceId());
        ASSERT_TRUE (waitForOutcomes (3));
        EXPECT_EQ (outcomes.back(), State::Succeeded);
        EXPECT_EQ (u.getFlash(), padded (image, 256));
        EXPECT_FALSE (u.isInUpdateMode());
        testsupport::runMessageLoopFor (100);
        rig.registry().rescan();
        EXPECT_TRUE (attached (normalId));

        // The updater uses the clock of this turn of the loop, so it has to go before the clock
        // does. The rescan lets the registry drop the unit before the next turn plugs a new one.
        session.reset();
        generic.reset();
        source.reset();
        unit.reset();
        rig.registry().rescan();
    }
}

TEST_F (WiredUpdateRun, AFailedDownloadOrAUnitGoneDuringItEndsTheUpdate)
{
    const auto image = rawImage (3000, 9);

    for (const bool unplugged : { false, true })
    {
        SCOPED_TRACE (unplugged ? "unplugged during the download" : "the digest does not match");
        auto& u = plugUnit();
        const int id = u.getDeviceId();
        outcomes.clear();
        ready = 0;
        const auto manifest = unplugged ? service.publishFirmware ("quarn-manifest", "main-version", "9.0.0", image)
                                        : service.publishFirmware ("quarn-manifest", "main-version", "9.0.0", image,
                                                                   juce::String ("0123456789abcdef0123456789abcdef"));
        // Slow serving keeps the download going long enough for the unit to leave during it.
        if (unplugged)
            service.getServer().serveSlowly (testsupport::FirmwareServiceScope::archivePath ("quarn-manifest"), 300);
        start (manifest);

        update (id);
        if (unplugged)
        {
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return source->getJobState() == 4; }, runLimitMs));
            u.leave();
            rig.registry().rescan();
        }
        ASSERT_TRUE (waitForOutcomes (1));
        testsupport::runMessageLoopFor (100);

        // Expected once in both cases, so firmwareReady alone does not mean that usable firmware
        // arrived.
        EXPECT_EQ (ready, 1);
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        EXPECT_EQ (generic->deviceId.get(), -1);
        // No command at all was sent, not even the reset into update mode.
        EXPECT_EQ (u.getLetters(), "");
        // With the bad digest the unit was never unplugged, so the session must hold it again
        // after the failure.
        EXPECT_EQ (attached (id), ! unplugged);

        session.reset();
        generic.reset();
        source.reset();
        unit.reset();
        rig.registry().rescan();
        service.getServer().serveAllFiles();
    }
}
