// The over-the-air microphone's updater, stepped by the tests on a stepped clock against a scripted
// unit that keeps the bytes it receives and acknowledges them with its running count.

#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/OtaFirmwareUpdater.h>

#include <support/CatalogueScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedFirmwareImages.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedOtaUnit.h>
#include <support/SteppedClock.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using testsupport::ScriptedOtaUnit;
using Bytes = std::vector<std::uint8_t>;
using State = FirmwareUpdater::State;
using FlashMode = FirmwareUpdater::FlashMode;

// The seed sets every byte after the fixed first eight: with seed 5 the byte at index 8 is 8 * 13
// + 5 = 109, with seed 9 it is 113. Values wrap at 256.
Bytes rawImage (std::size_t size, std::uint8_t seed = 5)
{
    Bytes b { 0x00, 0x20, 0x00, 0x20, 0x11, 0x03, 0x00, 0x08 };
    while (b.size() < size)
        b.push_back (static_cast<std::uint8_t> (b.size() * 13 + seed));
    // The loop never shortens the vector, so a size below 8 is met here by cutting the fixed
    // bytes.
    b.resize (size);
    return b;
}

Bytes zipArchive()
{
    const auto payload = rawImage (400);
    juce::ZipFile::Builder builder;
    // The builder owns the stream, and the stream keeps its own copy of payload (the true). Level
    // 0 stores the entry uncompressed, so the raw image is in the archive but behind a ZIP header.
    builder.addEntry (new juce::MemoryInputStream (payload.data(), payload.size(), true), 0, "firmware.bin", juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

/** A scripted registry, a worker that never runs (the tests call useTimeSlice themselves), a stepped
    clock and the built-in image the test makes; the updater driven as the generic updater drives it. */
class OtaUpdate : public testing::Test
{
protected:
    ~OtaUpdate() override
    {
        // The updater goes first: it holds a plain pointer to source, and its slots write to
        // outcomes, progress and steps, which are declared after it and would otherwise be
        // destroyed before it.
        updater.reset();
        source.reset();
        unit.reset();
    }

    ScriptedOtaUnit& plug()
    {
        // The new unit is built before the assignment destroys an old one, so a test that plugs
        // repeatedly resets unit and rescans first. The returned reference lasts until then.
        unit = std::make_unique<ScriptedOtaUnit> (rig.system(), ScriptedOtaUnit::Config {});
        rig.registry().rescan();
        return *unit;
    }

    OtaFirmwareUpdater& makeUpdater()
    {
        // Call this with no updater alive: replacing source destroys the old one, which an earlier
        // updater would still point to.
        source = std::make_unique<FirmwareDataOTA> (false, "", "", "", false, false, &clock, false);
        updater = std::make_unique<OtaFirmwareUpdater> (rig.registry(), worker, source.get(), &clock);
        auto& u = *updater;
        u.finished.connect ([this] (State s) {
            outcomes.push_back (s);
            deviceIdAtFinish = updater->deviceId.get();
        });
        u.progress.changed.connect ([this] (double p) { progress.push_back (p); });
        // Starting from this slot means the updater has already been started when begin() returns,
        // with no step made; the tests check ready straight after begin().
        u.firmwareReady.connect ([this] {
            ++ready;
            updater->start();
        });
        notNeeded = source->downloadNotNeeded.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        rig.registry().deviceRemoved.connect ([this] (int) { ++removals; });
        return u;
    }

    void begin (int id)
    {
        if (updater == nullptr)
            makeUpdater();
        // The mode is set before the id because setting the id is what sets the update going. An
        // existing updater is kept, so a second begin() reuses it.
        updater->flashMode.set (FlashMode::BuiltIn);
        updater->deviceId.set (id);
    }

    /** One call of the worker; then the clock moves by the wait it asked for, the registry scans and
        posted work runs. */
    bool step()
    {
        // The updater is a client of the worker only while it has work, so false means not started
        // or already ended.
        if (! worker.contains (updater.get()))
            return false;
        const auto note = [this] (int s) {
            if (steps.empty() || steps.back() != s)
                steps.push_back (s);
        };
        // Noted on both sides of the slice, to catch a step set between slices as well as one the
        // slice itself moves to. Repeats are dropped, so steps holds transitions and not a count
        // of calls.
        note (updater->getStep());
        const int wait = updater->useTimeSlice();
        note (updater->getStep());
        clock.advance (static_cast<std::uint32_t> (wait));
        rig.registry().rescan();
        testsupport::runMessageLoopFor (2);
        return true;
    }

    void run (int maxSteps = 200)
    {
        // The outcome may arrive as posted work after the updater has left the worker, so a
        // refused step still runs the message loop. The limit makes a stuck update fail an
        // assertion instead of hanging.
        for (int i = 0; i < maxSteps && outcomes.empty(); ++i)
            if (! step())
                testsupport::runMessageLoopFor (2);
        testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }, 2000);
    }

    // Declared before rig, so it is in place while the registry is built and outlives it.
    testsupport::CatalogueScope catalogue { { { 35, {}, "", std::nullopt } } };
    testsupport::ScriptedHidRig rig;
    testsupport::SteppedClock clock;
    juce::TimeSliceThread worker { "stepped by the test" };
    std::unique_ptr<FirmwareDataOTA> source;
    std::unique_ptr<ScriptedOtaUnit> unit;
    std::unique_ptr<OtaFirmwareUpdater> updater;
    sigslot::scoped_connection notNeeded;

    // run() stops as soon as this holds anything; clear it before running a second update in one
    // test.
    std::vector<State> outcomes;
    std::vector<double> progress;
    std::vector<int> steps;
    int ready = 0, deviceIdAtFinish = 0, removals = 0;
};
} // namespace

//==============================================================================
TEST_F (OtaUpdate, AnImageGoesOutInCountedChunksAndTheDeviceComesBack)
{
    // 2500 = 1024 + 1024 + 452, so the last chunk is a short one that needs padding.
    const auto image = rawImage (2500);
    testsupport::ScriptedFirmwareImages images ({ { "ubrix.bin", image } });
    auto& u = plug();
    u.repeatStaleCounts();   // a repeated 1024 after the second chunk is passed over
    begin (u.getDeviceId());
    ASSERT_EQ (ready, 1);

    run();

    ASSERT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (u.getChunkLengths(), (std::vector<std::uint16_t> { 1024, 1024, 452 }));
    EXPECT_TRUE (u.paddingWasZero());
    EXPECT_EQ (u.getReceived(), image);
    EXPECT_EQ (u.getCommands(), "WR");
    EXPECT_EQ (steps, (std::vector<int> { 2, 3, 4, 5, 0 }));
    EXPECT_GE (removals, 1);   // the registry dropped the device after the restart, and found it again
    EXPECT_TRUE (rig.registry().getDeviceInfo (u.getDeviceId()).has_value());
    EXPECT_EQ (deviceIdAtFinish, -1);
    // Three chunks and the finish give three values, 0.4096, 0.8192 and a single 1.0 that covers
    // the last chunk and the finish together.
    ASSERT_EQ (progress.size(), 3u);   // per acknowledged chunk, then the finish
    EXPECT_DOUBLE_EQ (progress[0], 1024.0 / 2500.0);
    EXPECT_DOUBLE_EQ (progress[1], 2048.0 / 2500.0);
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);
}

TEST_F (OtaUpdate, AMissingAcknowledgementFailsTheAttemptAndTheFourthFailureEndsIt)
{
    testsupport::ScriptedFirmwareImages images ({ { "ubrix.bin", rawImage (3000) } });
    auto& u = plug();
    u.dropAcknowledgementsFrom (2);
    begin (u.getDeviceId());

    std::vector<std::uint32_t> attemptTimes;
    std::vector<int> stepsAfterAttempts;
    // Stepped here and not by run(), because the step and the time must be read before each slice
    // to tell which slices are attempts.
    for (int i = 0; i < 200 && outcomes.empty(); ++i)
    {
        const bool attempting = updater->getStep() == OtaFirmwareUpdater::transferring;
        if (attempting)
            attemptTimes.push_back (clock.nowMs());
        if (! step())
            break;
        if (attempting)
            stepsAfterAttempts.push_back (updater->getStep());
    }
    testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }, 2000);

    ASSERT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (stepsAfterAttempts, (std::vector<int> { 4, 4, 4, 0 }));
    EXPECT_EQ (u.getCommands(), "WWWW");
    // 4 * 2 = 8 shows that each attempt starts over from the first chunk and has it acknowledged.
    // The third chunk of the 3000 bytes is never sent.
    EXPECT_EQ (u.getDataReports(), 8);   // two chunks per attempt: the second is never acknowledged
    for (std::size_t i = 1; i < attemptTimes.size(); ++i)
        EXPECT_GE (attemptTimes[i] - attemptTimes[i - 1], OtaFirmwareUpdater::acknowledgementWaitMs);
    EXPECT_EQ (deviceIdAtFinish, -1);
}

TEST_F (OtaUpdate, FirmwareThatIsNoRawImageNeverReachesTheDevice)
{
    const struct
    {
        const char* label;
        Bytes image;
    } cases[] = {
        { "a ZIP archive", zipArchive() },
        { "an empty image", {} },
        { "an erased image", Bytes (2048, 0xFF) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        testsupport::ScriptedFirmwareImages images ({ { "ubrix.bin", c.image } });
        outcomes.clear();
        // With the updater gone, begin() makes a fresh updater and source for this case; the
        // rescan lets the registry drop the old unit before the next is plugged.
        updater.reset();
        unit.reset();
        rig.registry().rescan();
        auto& u = plug();
        begin (u.getDeviceId());
        // The image is still announced as ready and started; it is turned down after that, yet
        // before even the W command is sent.
        EXPECT_EQ (ready, 1);
        ready = 0;
        run();
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        EXPECT_EQ (u.getDataReports(), 0);
        EXPECT_EQ (u.getCommands(), "");
    }
}

TEST_F (OtaUpdate, AUnitUnpluggedMidUpdateFailsEveryAttemptAndUpdatesOnceBack)
{
    const auto image = rawImage (2500, 9);
    testsupport::ScriptedFirmwareImages images ({ { "ubrix.bin", image } });
    auto& u = plug();
    const int id = u.getDeviceId();
    u.leaveAfterChunks (1);
    begin (id);
    run();

    ASSERT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (deviceIdAtFinish, -1);
    // One report in total: the later attempts find no unit to send to.
    EXPECT_EQ (u.getDataReports(), 1);

    // Plugged in again: setting the device once more updates it.
    u.comeBack();
    rig.registry().rescan();
    outcomes.clear();
    // The failure left deviceId at -1, so setting the same id is a change again.
    begin (id);
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (u.getReceived(), image);
}

TEST_F (OtaUpdate, AUnitThatNeverReturnsFailsAtTheWatchdog)
{
    testsupport::ScriptedFirmwareImages images ({ { "ubrix.bin", rawImage (1500) } });
    auto& u = plug();
    u.stayAwayAfterRestart();
    begin (u.getDeviceId());
    // Only step() moves the clock, so begin() has used none of this time. The waits must add up to
    // watchdogMs within the 200 steps of run().
    const auto startedAt = clock.nowMs();
    run();

    ASSERT_EQ (outcomes, std::vector<State> { State::Failed });
    // The one restart shows that the transfer was completed and that the wait for the return is
    // what failed.
    EXPECT_EQ (u.getRestarts(), 1);
    EXPECT_GE (clock.nowMs() - startedAt, OtaFirmwareUpdater::watchdogMs);
}

TEST_F (OtaUpdate, AcknowledgementCountsAreReadOnlyFromWholeReports)
{
    // The count is little-endian in bytes 6 to 9: 00 08 00 00 is 0x0800 = 2048. Bytes 1 to 5 are
    // non-zero so that reading from a wrong offset would show.
    std::uint8_t report[15] = { 'C', 1, 2, 3, 4, 5, 0x00, 0x08, 0x00, 0x00 };
    EXPECT_EQ (OtaFirmwareUpdater::acknowledgedCount (report, sizeof (report)), 2048u);
    EXPECT_EQ (OtaFirmwareUpdater::acknowledgedCount (report, 10), 2048u);
    // Ten bytes are the least that hold the whole count; nine cut off its last byte and give no
    // value, even though that byte is zero.
    EXPECT_FALSE (OtaFirmwareUpdater::acknowledgedCount (report, 9).has_value());
    EXPECT_FALSE (OtaFirmwareUpdater::acknowledgedCount (nullptr, 15).has_value());
    report[0] = 'W';
    EXPECT_FALSE (OtaFirmwareUpdater::acknowledgedCount (report, sizeof (report)).has_value());
}

TEST_F (OtaUpdate, TheGenericUpdaterMakesThisUpdaterForTheMicrophone)
{
    auto& u = plug();
    // Declared before generic, which is given its address, so it is destroyed after it.
    FirmwareDataOTA offline (false, "", "", "", false, false, &clock, false);
    GenericFirmwareUpdater generic (rig.registry(), &offline, nullptr, &clock);
    // Setting the id is enough to make the model's updater; nothing is stepped or sent here.
    generic.deviceId.set (u.getDeviceId());
    EXPECT_NE (dynamic_cast<OtaFirmwareUpdater*> (generic.getModelUpdater()), nullptr);
}
