// The wired updater's machine, stepped by the tests on a stepped clock, against scripted wired units
// that answer from their own state and keep a flash. Firmware comes from built-in images the tests
// make (or the fixture images), or from a local update service.

#include "FixtureFirmwareImages.h"

#include <firmware/DefaultFirmwareUpdater.h>
#include <firmware/WiredFirmwareImage.h>
#include <firmware/WiredUpdateReply.h>
#include <sync/SupportedUsbDevice.h>

#include <support/CatalogueScope.h>
#include <support/FirmwareServiceScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedFirmwareImages.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedWiredUnit.h>
#include <support/SteppedClock.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
using testsupport::ScriptedWiredUnit;
using Bytes = std::vector<std::uint8_t>;
using State = FirmwareUpdater::State;
using FlashMode = FirmwareUpdater::FlashMode;

// A raw flash image: a vector table a device could start from, then bytes from the seed.
Bytes rawImage (std::size_t size, std::uint8_t seed = 7)
{
    // Read as little-endian words these are 0x20004000 and 0x08000101. The case with erased vector
    // words overwrites exactly these eight bytes.
    Bytes b { 0x00, 0x40, 0x00, 0x20, 0x01, 0x01, 0x00, 0x08 };
    // Each byte depends on its own index and the seed, so misplaced or swapped blocks show up in a
    // comparison. With seed 7, index 8 gives 8 * 31 + 7 = 255 and index 9 gives 286, which is cut
    // to 30.
    while (b.size() < size)
        b.push_back (static_cast<std::uint8_t> (b.size() * 31 + seed));
    // Matters only for sizes below 8, where the loop adds nothing and the vector table itself is
    // cut short.
    b.resize (size);
    return b;
}

// Packs a plausible raw image into a real archive, so a refusal has to come from the container and
// not from what is inside it.
Bytes zipArchive()
{
    const auto payload = rawImage (400);
    juce::ZipFile::Builder builder;
    // The stream keeps its own copy of the payload and the builder takes ownership of the stream.
    // Level 0 stores the entry uncompressed.
    builder.addEntry (new juce::MemoryInputStream (payload.data(), payload.size(), true), 0, "firmware.bin", juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// The image as the device must hold it: padded with 0xFF to a whole block.
Bytes padded (Bytes image, std::size_t blockLength)
{
    // Rounds up to whole blocks: 100 bytes at 32 give (100 + 31) / 32 = 4 blocks, so 128 bytes. An
    // image that already ends on a block boundary stays as it is.
    image.resize ((image.size() + blockLength - 1) / blockLength * blockLength, 0xFF);
    return image;
}

// Builds the expected command letters of a block loop; a count of 0 gives an empty string.
std::string repeated (const std::string& part, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += part;
    return s;
}

// The defaults are the product that most tests plug: 26 in normal mode, 27 once it is in update
// mode. Passing SupportedUsbDevice::noUpdateMode as the second id describes a unit that is written
// in place.
ScriptedWiredUnit::Config unitConfig (std::uint16_t productId = 26, std::uint16_t updateModeProductId = 27)
{
    ScriptedWiredUnit::Config config;
    config.productId = productId;
    config.updateModeProductId = updateModeProductId;
    return config;
}

/** A scripted registry, a worker that never runs (the tests call useTimeSlice themselves) and a
    stepped clock; the updater driven as the generic updater drives it. */
class WiredUpdate : public testing::Test
{
protected:
    // The updater works on the raw pointer to the source, so it goes first. The lists its slots
    // write to are declared after it and would be destroyed before it in the implicit order; here
    // they are still alive.
    ~WiredUpdate() override
    {
        updater.reset();
        source.reset();
        unit.reset();
    }

    // The rescan puts the unit into the registry, so its device id can be used as soon as this
    // returns. The reference is good until the next plug() or unit.reset().
    ScriptedWiredUnit& plug (ScriptedWiredUnit::Config config)
    {
        unit = std::make_unique<ScriptedWiredUnit> (rig.system(), std::move (config));
        rig.registry().rescan();
        return *unit;
    }

    /** The firmware source: offline (built-in images), or online with a general manifest. */
    void useSource (bool online = false, const juce::String& manifest = {})
    {
        // The updater was given the raw pointer of the source that the next line replaces, so it
        // must be gone first. The next begin() makes a new one.
        updater.reset();
        source = std::make_unique<FirmwareDataOTA> (online, manifest, "", "", false, false, &clock, false);
    }

    // Builds the updater and wires it to the recording members. Without an earlier useSource() it
    // falls back to the built-in images.
    DefaultFirmwareUpdater& makeUpdater()
    {
        if (source == nullptr)
            useSource();
        updater = std::make_unique<DefaultFirmwareUpdater> (rig.registry(), worker, source.get(), &clock);
        auto& u = *updater;
        // deviceId and flashMode are read inside the slot because the tests check what they hold
        // at the moment the outcome is reported.
        u.finished.connect ([this] (State s) {
            outcomes.push_back (s);
            deviceIdAtFinish = updater->deviceId.get();
            flashModeAtFinish = updater->flashMode.get();
        });
        u.stateChanged.connect ([this] (State s) { reports.push_back (s); });
        u.progress.changed.connect ([this] (double p) { progress.push_back (p); });
        // Starts the machine from within the signal, so after begin() a test only has to step it.
        // The counter shows that firmware was announced, which also happens for an image that is
        // refused later.
        u.firmwareReady.connect ([this] {
            ++ready;
            updater->start();
        });
        // Counts changes that arrive while useTimeSlice is still on the stack. Changes delivered
        // later by the message loop find insideStep false and are not counted.
        u.deviceId.changed.connect ([this] (int) { emittedInsideStep += insideStep ? 1 : 0; });
        // What the generic updater does on the firmware source's signals.
        notNeeded = source->downloadNotNeeded.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        // Both connections are scoped: assigning new ones drops those of the previous updater, so
        // a source that outlives several updaters does not call selectFirmware twice.
        downloaded = source->downloadFinished.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        return u;
    }

    /** Flash mode, then the device: the updater asks for firmware, and starts once it is there. */
    void begin (int id, FlashMode mode = FlashMode::Latest)
    {
        if (updater == nullptr)
            makeUpdater();
        // Noted before the device is set, so that time measured from here includes the whole
        // update.
        startedAt = clock.nowMs();
        updater->flashMode.set (mode);
        updater->deviceId.set (id);
    }

    /** Steps the firmware source's download job to its end and lets its signals arrive. */
    bool fetch()
    {
        // The limit is in real time, not on the stepped clock, because the download is a real
        // transfer from the local service.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (source->getJobState() != 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            source->useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        // Waits for firmwareReady and not just for the end of the job. Tests that loop over cases
        // set ready back to 0, or a count left from the last case would end this wait at once.
        return testsupport::runMessageLoopUntil ([this] { return ready > 0; });
    }

    /** One call of the worker, as the thread would make it while the updater is registered; then
        the clock moves by the wait it asked for, the registry scans and posted work runs. The steps
        before and after the call are noted. */
    bool step()
    {
        // An updater that is not registered with the worker would get no call from a thread
        // either. run() uses the false result to let pending messages arrive instead.
        if (! worker.contains (updater.get()))
            return false;
        // Leaves out 0 and direct repeats, so a step that takes many calls while waiting appears
        // once, yet a step that is entered again later is listed again. That is how 4 and 5 come
        // twice in the second-image test.
        const auto note = [this] (int s) {
            if (s != 0 && (steps.empty() || steps.back() != s))
                steps.push_back (s);
        };
        // The step is read before the call as well, because start() sets the first one outside of
        // any call.
        note (updater->getStep());
        insideStep = true;
        const int wait = updater->useTimeSlice();
        insideStep = false;
        note (updater->getStep());
        clock.advance (static_cast<std::uint32_t> (wait));
        // A restart the unit has announced happens between two calls and before the rescan, so the
        // next call already finds the registry up to date.
        if (unit != nullptr)
            unit->restartIfAnnounced();
        rig.registry().rescan();
        testsupport::runMessageLoopFor (2);
        return true;
    }

    /** Steps until the outcome has arrived (or maxSteps); the final step joins the list. */
    void run (int maxSteps = 80)
    {
        // The step limit keeps a machine that never finishes from hanging the test; outcomes then
        // stays empty and the comparison fails.
        for (int i = 0; i < maxSteps && outcomes.empty(); ++i)
            if (! step())
                testsupport::runMessageLoopFor (2);
        testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }, 2000);
        // The last entry is derived from the outcome and not read from the machine: 14 for
        // Succeeded, 13 for anything else. Expected step lists therefore end in one of the two.
        if (! outcomes.empty())
            steps.push_back (outcomes.front() == State::Succeeded ? 14 : 13);
    }

    /** Steps until the machine is in target, without letting the clock reach the watchdog. */
    bool stepUntil (int target, int maxSteps = 30)
    {
        // The step is compared before stepping, so a machine already in target is left untouched.
        // The check after the loop covers the result of the last call.
        for (int i = 0; i < maxSteps; ++i)
        {
            if (updater->getStep() == target)
                return true;
            if (! step())
                return false;
        }
        return updater->getStep() == target;
    }

    // Returns copies in the order in which the unit received them, so they stay usable after
    // further steps.
    std::vector<ScriptedWiredUnit::Received> receivedOf (char letter) const
    {
        std::vector<ScriptedWiredUnit::Received> r;
        for (const auto& entry : unit->getReceived())
            if (entry.letter == letter)
                r.push_back (entry);
        return r;
    }

    // The products the tests plug, with their supported-device rows.
    testsupport::CatalogueScope catalogue { { { 8, {}, "", std::nullopt }, { 26, {}, "", std::nullopt }, { 34, {}, "", std::nullopt } } };
    testsupport::ScriptedHidRig rig;
    testsupport::SteppedClock clock;
    juce::TimeSliceThread worker { "stepped by the test" };
    std::unique_ptr<FirmwareDataOTA> source;
    std::unique_ptr<ScriptedWiredUnit> unit;
    std::unique_ptr<DefaultFirmwareUpdater> updater;
    sigslot::scoped_connection notNeeded, downloaded;

    // The clock reading at begin(). The lists below collect signals in order of arrival and are
    // not emptied by plug() or makeUpdater(); tests with several cases clear the ones they
    // compare.
    std::uint32_t startedAt = 0;
    std::vector<State> outcomes, reports;
    std::vector<double> progress;
    std::vector<int> steps;
    int ready = 0, deviceIdAtFinish = 0, emittedInsideStep = 0;
    // Starts at BuiltIn, and deviceIdAtFinish at 0, so expecting Latest and -1 can only succeed if
    // finished was really signalled.
    FlashMode flashModeAtFinish = FlashMode::BuiltIn;
    bool insideStep = false;
};
} // namespace

//==============================================================================
TEST_F (WiredUpdate, AnUpdateModeDeviceIsResetWrittenAndComesBack)
{
    // 1000 bytes make 16 blocks of 64: fifteen full ones cover 960 bytes, and the last holds 40
    // bytes and 24 of padding. Hence the sixteen erase and write pairs below.
    const auto image = rawImage (1000);
    testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", image } });
    auto config = unitConfig();
    config.blockLength = 64;
    auto& u = plug (config);
    // Taken now because the unit has a different id while in update mode; the end of the test
    // checks that it came back under this one.
    const int normalId = u.getDeviceId();

    begin (normalId);
    EXPECT_EQ (reports, std::vector<State> { State::Idle });   // nothing to fetch: its state when it takes the device up
    run();

    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (steps, (std::vector<int> { 2, 3, 4, 5, 11, 12, 14 }));
    // The first 'R' sends the unit into update mode, 'I' queries it, each block is erased with 'E'
    // and written with 'P', and the last 'R' returns it to normal mode.
    EXPECT_EQ (u.getLetters(), "RI" + repeated ("EP", 16) + "R");
    EXPECT_EQ (u.getFlash(), padded (image, 64));
    EXPECT_EQ (u.getUnerasedWrites(), 0);
    EXPECT_EQ (deviceIdAtFinish, -1);
    EXPECT_EQ (flashModeAtFinish, FlashMode::Latest);
    EXPECT_EQ (updater->message.get(), "Device");
    EXPECT_EQ (progress.back(), 1.0);

    // The first 'R' went to the device in normal mode, the rest to it in update mode, under its new id.
    const auto received = u.getReceived();
    EXPECT_EQ (received.front().productId, 26);
    EXPECT_EQ (received.front().reportId, 2);
    for (std::size_t i = 1; i < received.size(); ++i)
        EXPECT_EQ (received[i].productId, 27) << i;
    EXPECT_FALSE (u.isInUpdateMode());
    EXPECT_EQ (u.getDeviceId(), normalId);
    EXPECT_EQ (updater->getStep(), 0);
}

// Runs the same 100 bytes through both kinds of update. The unit with an update mode is reset and
// erased block by block; the one updated in place gets 'W' with the length and then only the
// blocks.
TEST_F (WiredUpdate, ImageOf100BytesGoesInFourBlocksOf32)
{
    testsupport::FirmwareServiceScope service;
    ASSERT_TRUE (service.isRunning());
    const auto image = rawImage (100, 3);

    const struct
    {
        const char* label;
        const char* productKey;
        std::uint16_t productId, updateModeProductId;
        std::string letters;
    } cases[] = {
        { "with an update mode", "quarn-manifest", 26, 27, "RI" + repeated ("EP", 4) + "R" },
        { "in place", "yevra-manifest", 34, SupportedUsbDevice::noUpdateMode, "IWPPPP" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case publishes its own manifest under the key of its product. useSource() also
        // drops the old updater, so begin() makes one that works on the new source.
        useSource (true, service.publishFirmware (c.productKey, "main-version", "9.0.0", image));
        auto config = unitConfig (c.productId, c.updateModeProductId);
        config.serialNumber = c.label;
        auto& u = plug (config);
        outcomes.clear();
        progress.clear();
        steps.clear();
        reports.clear();
        ready = 0;

        begin (u.getDeviceId());
        ASSERT_TRUE (fetch());
        EXPECT_EQ (reports, std::vector<State> { State::WaitingForFirmware });
        run();

        EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
        EXPECT_EQ (u.getLetters(), c.letters);
        EXPECT_EQ (u.getFlash(), padded (image, 32));
        // One report per written block, as the share of the blocks done: 1/4, 2/4, 3/4 and 4/4.
        EXPECT_EQ (progress, (std::vector<double> { 0.25, 0.5, 0.75, 1.0 }));

        const auto blocks = receivedOf ('P');
        ASSERT_EQ (blocks.size(), 4u);
        // Three blocks cover bytes 0 to 95, so the last one carries the remaining 4 bytes and 28
        // of 0xFF.
        Bytes last (image.begin() + 96, image.end());
        last.resize (32, 0xFF);
        EXPECT_EQ (blocks.back().block, last);

        if (c.updateModeProductId == SupportedUsbDevice::noUpdateMode)
        {
            // The announced length is that of the image, 100, and not the 128 bytes that are sent
            // with the padding.
            EXPECT_EQ (u.getAnnouncedLength(), 100u);
            EXPECT_EQ (steps, (std::vector<int> { 2, 5, 11, 12, 14 }));
        }
        else
        {
            // The argument of 'E' is the index of the block, counted from 0, and not a byte
            // address.
            const auto erases = receivedOf ('E');
            ASSERT_EQ (erases.size(), 4u);
            for (std::uint16_t i = 0; i < 4; ++i)
                EXPECT_EQ (erases[i].argument, i);
        }
        updater.reset();
    }
}

// The same silence has two meanings. A unit written in place may already be restarting, so the
// update counts as done; a unit in update mode owes an answer, so there it is a failure.
TEST_F (WiredUpdate, OnlyTheInPlaceDevicesLastBlockMayGoUnanswered)
{
    // One block of 128 bytes: it is the last, and no unit answers it.
    testsupport::FirmwareServiceScope service;
    ASSERT_TRUE (service.isRunning());

    const struct
    {
        const char* label;
        const char* productKey;
        std::uint16_t productId, updateModeProductId;
        std::string letters;
        State outcome;
    } cases[] = {
        { "in place, restarting as it takes it", "yevra-manifest", 34, SupportedUsbDevice::noUpdateMode, "IWP", State::Succeeded },
        { "with an update mode", "quarn-manifest", 26, 27, "RIEP", State::Failed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        useSource (true, service.publishFirmware (c.productKey, "main-version", "9.0.0", rawImage (100, 4)));
        auto config = unitConfig (c.productId, c.updateModeProductId);
        config.serialNumber = c.label;
        // More than the 100 bytes of the image, so the only block is also the last one, with 28
        // bytes of padding.
        config.blockLength = 128;
        config.outputReportLength = 129;
        auto& u = plug (config);
        // The unit takes the block but sends no reply, which is why one block counts as written in
        // both cases.
        u.answer ('P', std::nullopt);
        outcomes.clear();
        ready = 0;

        begin (u.getDeviceId());
        ASSERT_TRUE (fetch());
        run();

        EXPECT_EQ (outcomes, std::vector<State> { c.outcome });
        EXPECT_EQ (u.getLetters(), c.letters);
        EXPECT_EQ (u.getBlocksWritten(), 1);
        updater.reset();
        // Unplugged and scanned away, so the registry has forgotten this unit before the next case
        // plugs its own.
        unit.reset();
        rig.registry().rescan();
    }
}

// The expected letters show how far each case gets. A bad image or one for another product is
// refused before the first command, a block length of 0 is known only after 'I', and a refused
// erase stops before any 'P'.
TEST_F (WiredUpdate, FirmwareThatDoesNotFitIsNeverWritten)
{
    auto erasedVectors = rawImage (100);
    std::fill (erasedVectors.begin(), erasedVectors.begin() + 8, std::uint8_t { 0xFF });

    // The image of 37 bytes is one byte short of the smallest that WiredFirmwareImage::read
    // accepts, which is 38.
    const struct
    {
        const char* label;
        Bytes image;
        std::uint16_t blockLength;
        bool refusesErase, forAnotherProduct;
        std::string letters;
    } cases[] = {
        { "an image of 37 bytes", rawImage (37), 32, false, false, "" },
        { "a ZIP archive", zipArchive(), 32, false, false, "" },
        { "erased vector words", erasedVectors, 32, false, false, "" },
        { "no firmware at all", {}, 32, false, false, "" },
        { "firmware taken for another product", rawImage (100), 32, false, true, "" },
        { "a block length of 0", rawImage (100), 0, false, false, "RI" },
        { "'E' refused", rawImage (100), 32, true, false, "RIE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Product 8 has an image of its own here, so the case with two products cannot fail merely
        // because none exists for it.
        testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", c.image }, { "wendro.bin", rawImage (200, 9) } });
        useSource();
        auto config = unitConfig();
        config.serialNumber = c.label;
        config.blockLength = c.blockLength;
        auto& u = plug (config);
        if (c.refusesErase)
            u.answer ('E', std::uint8_t { 'N' });
        outcomes.clear();
        ready = 0;
        makeUpdater();

        if (c.forAnotherProduct)
        {
            // The firmware of a 26 is loaded; the device in deviceId is a unit of product 8.
            auto other = unitConfig (8, 9);
            other.serialNumber = "other";
            ScriptedWiredUnit wendro (rig.system(), other);
            rig.registry().rescan();
            // While connected, this slot would select the firmware that belongs to deviceId.
            // Cutting it lets the test load the firmware of the 26 while deviceId names the unit
            // of product 8.
            notNeeded.disconnect();
            updater->deviceId.set (wendro.getDeviceId());
            updater->selectFirmware (u.getDeviceId());
            run();
            EXPECT_EQ (wendro.getLetters(), "");
            EXPECT_EQ (wendro.getBlocksWritten(), 0);
        }
        else
        {
            begin (u.getDeviceId());
            run();
        }

        // The firmware is announced once even when it is unusable or absent; the refusal comes
        // only after the start.
        EXPECT_EQ (ready, 1);
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        EXPECT_EQ (u.getLetters(), c.letters);
        EXPECT_EQ (u.getBlocksWritten(), 0);
        EXPECT_TRUE (u.getFlash().empty());
        EXPECT_EQ (deviceIdAtFinish, -1);
        // Progress ends at 1.0 after a failure too, so it says nothing about success.
        EXPECT_EQ (updater->progress.get(), 1.0);
        updater.reset();
        unit.reset();
        rig.registry().rescan();
    }
}

TEST_F (WiredUpdate, ResetReportAndReplyByProductAndVersion)
{
    testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", rawImage (100) }, { "wendro.bin", rawImage (100, 2) } });

    const struct
    {
        const char* label;
        std::uint16_t productId, updateModeProductId;
        std::array<std::uint8_t, 3> version;
        std::optional<std::uint8_t> resetAnswer;
        bool resetWriteFails;
        int resetReport;        // of the first 'R' the unit received; -1: none reached it
        State outcome;
    } cases[] = {
        { "26 at 2.0.1: no report id", 26, 27, { 2, 0, 1 }, std::nullopt, false, 0, State::Succeeded },
        { "26 at 2.0.2: report 2", 26, 27, { 2, 0, 2 }, std::nullopt, false, 2, State::Succeeded },
        { "26 answers 'A'", 26, 27, { 2, 0, 2 }, std::uint8_t { 'A' }, false, 2, State::Succeeded },
        { "26 refuses", 26, 27, { 2, 0, 2 }, std::uint8_t { 'N' }, false, 2, State::Failed },
        { "8 whose write fails goes on", 8, 9, { 1, 0, 0 }, std::nullopt, true, -1, State::Failed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto config = unitConfig (c.productId, c.updateModeProductId);
        config.version = c.version;
        config.serialNumber = c.label;
        auto& u = plug (config);
        u.answerReset (c.resetAnswer);
        outcomes.clear();
        steps.clear();
        makeUpdater();

        begin (u.getDeviceId());
        // A single failing write, set before the first step, so the 'R' is the one it hits.
        if (c.resetWriteFails)
            u.getDevice()->failWrites (1);
        run();

        EXPECT_EQ (outcomes, std::vector<State> { c.outcome });
        const auto resets = receivedOf ('R');
        // A case with -1 expects that no 'R' arrived at all, and the others that at least one did.
        EXPECT_EQ (resets.empty(), c.resetReport < 0);
        if (c.resetReport >= 0 && ! resets.empty())
        {
            EXPECT_EQ (resets.front().reportId, c.resetReport);
        }

        if (c.resetWriteFails)
        {
            // Counted as sent: the machine waits for the device in update mode until the watchdog.
            EXPECT_EQ (steps, (std::vector<int> { 2, 3, 4, 13 }));
            // Measured on the stepped clock, so the whole wait passes without real time being
            // spent.
            EXPECT_GE (clock.nowMs() - startedAt, DefaultFirmwareUpdater::watchdogMs);
        }
        updater.reset();
        unit.reset();
        rig.registry().rescan();
    }
}

// The unit returns from its reset under another serial number, so the machine stays in step 4
// until the watchdog ends it. The second round pauses there first.
TEST_F (WiredUpdate, TheWatchdogEndsEveryWaitAndPausedTimeDoesNotCount)
{
    testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", rawImage (100) } });

    for (const bool paused : { false, true })
    {
        SCOPED_TRACE (paused ? "paused a minute" : "back with another serial");
        auto config = unitConfig();
        config.serialNumber = paused ? "P1" : "S1";
        config.serialAfterReset = "S2";
        auto& u = plug (config);
        outcomes.clear();
        makeUpdater();

        begin (u.getDeviceId());
        ASSERT_TRUE (stepUntil (4));
        EXPECT_TRUE (u.isPresent());
        EXPECT_TRUE (u.isInUpdateMode());   // back, but as another unit: ignored

        // Without a pause the limit counts from begin(). After a pause it counts in full from the
        // moment the pause ends, so the time used up before the pause is forgotten as well.
        auto watchdogFrom = startedAt;
        if (paused)
        {
            updater->paused.set (true);
            clock.advance (60000);
            // Calls made while paused, a minute later, must neither finish the update nor use up
            // the limit.
            for (int i = 0; i < 5; ++i)
                updater->useTimeSlice();
            testsupport::runMessageLoopFor (5);
            EXPECT_TRUE (outcomes.empty());
            updater->paused.set (false);
            watchdogFrom = clock.nowMs();
        }

        // Moves the clock to exactly elapsed ms after watchdogFrom. It calls useTimeSlice directly
        // because step() would add the wait asked for and overshoot. The subtraction is unsigned,
        // so elapsed must not lie before the present time.
        const auto waitUntil = [&] (std::uint32_t elapsed) {
            const auto now = clock.nowMs() - watchdogFrom;
            clock.advance (elapsed - now);
            updater->useTimeSlice();
            testsupport::runMessageLoopFor (5);
        };
        // One millisecond short of the limit the machine still waits; at the limit itself it
        // fails.
        waitUntil (DefaultFirmwareUpdater::watchdogMs - 1);
        EXPECT_EQ (updater->getStep(), 4);
        EXPECT_TRUE (outcomes.empty());
        waitUntil (DefaultFirmwareUpdater::watchdogMs);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }));
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        EXPECT_EQ (u.getBlocksWritten(), 0);
        updater.reset();
        unit.reset();
        rig.registry().rescan();
    }
}

// A unit whose update mode reports 1.0.1 gets the second image before its firmware. The machine
// then resets it, finds it in step 4 again and repeats the query, and writes the main image only
// if the version has changed.
TEST_F (WiredUpdate, OldUpdateModeFirmwareTakesTheSecondImageFirst)
{
    testsupport::FixtureFirmwareImagesScope images;
    const auto second = testsupport::ScriptedFirmwareImages::bytesOf (*getEmbeddedQuarnSecondImage());
    const auto main = testsupport::ScriptedFirmwareImages::bytesOf (*getEmbeddedFirmwareImage (26, false));
    // Fixes the block count used below: 36592 / 1024 is a little over 35.7, so 36 blocks, the last
    // with 272 bytes of padding.
    ASSERT_EQ (second.size(), 36592u);

    constexpr std::uint16_t block = 1024;
    const std::string secondBlocks = repeated ("EP", 36), mainBlocks = repeated ("EP", 50);

    // The answer to 'U' decides only whether step 7 is passed: 'A' goes through it, 'N' skips it.
    // A unit already in update mode starts at 4 without the first 'R'. In the last case the second
    // query still reports 1.0.1, and the update fails instead of writing the second image again.
    const struct
    {
        const char* label;
        bool startsInUpdateMode;
        std::uint8_t loaderAnswer;
        std::array<std::uint8_t, 3> loaderAfterSecondImage;
        std::vector<int> steps;
        std::string letters;
        State outcome;
    } cases[] = {
        { "'U' answered 'N'", false, 'N', { 1, 1, 0 }, { 2, 3, 4, 5, 6, 8, 9, 10, 4, 5, 11, 12, 14 },
          "RIU" + secondBlocks + "RI" + mainBlocks + "R", State::Succeeded },
        { "'U' answered 'A'", false, 'A', { 1, 1, 0 }, { 2, 3, 4, 5, 6, 7, 8, 9, 10, 4, 5, 11, 12, 14 },
          "RIU" + secondBlocks + "RI" + mainBlocks + "R", State::Succeeded },
        { "plugged in already in update mode", true, 'N', { 1, 1, 0 }, { 4, 5, 6, 8, 9, 10, 4, 5, 11, 12, 14 },
          "IU" + secondBlocks + "RI" + mainBlocks + "R", State::Succeeded },
        { "update-mode firmware still old after the second image", false, 'N', { 1, 0, 1 },
          { 2, 3, 4, 5, 6, 8, 9, 10, 4, 5, 13 }, "RIU" + secondBlocks + "RI", State::Failed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto config = unitConfig();
        config.serialNumber = c.label;
        config.updateModeVersion = { 1, 0, 1 };
        config.updateModeVersionAfterSecondImage = c.loaderAfterSecondImage;
        config.blockLength = block;
        config.outputReportLength = block + 1;
        config.startsInUpdateMode = c.startsInUpdateMode;
        auto& u = plug (config);
        u.answerLoaderCommand (c.loaderAnswer);
        outcomes.clear();
        steps.clear();
        emittedInsideStep = 0;
        makeUpdater();

        begin (u.getDeviceId());
        run();

        EXPECT_EQ (outcomes, std::vector<State> { c.outcome });
        EXPECT_EQ (steps, c.steps);
        EXPECT_EQ (u.getLetters(), c.letters);
        // The second image is complete in every case, also the failing one, where the main flash
        // must have stayed empty.
        EXPECT_EQ (u.getLoaderFlash(), padded (second, block));
        EXPECT_EQ (u.getFlash().empty(), c.outcome == State::Failed);
        if (c.outcome == State::Succeeded)
        {
            EXPECT_EQ (u.getFlash(), padded (main, block));
        }
        // The machine moves on by itself: no signal of deviceId comes from a step.
        EXPECT_EQ (emittedInsideStep, 0);
        updater.reset();
        unit.reset();
        rig.registry().rescan();
    }
}

// Three images that differ only by seed are on offer: 1 built in, 5 as the built-in alternate and
// 4 on the service. The flash therefore tells which one was taken.
TEST_F (WiredUpdate, BuiltInModeTakesTheAlternateImageAndFetchesNothing)
{
    testsupport::FirmwareServiceScope service;
    const auto alternate = rawImage (300, 5);
    testsupport::ScriptedFirmwareImages images ({ { "quarn.bin", rawImage (300, 1) }, { "quarn-alternate.bin", alternate } });
    useSource (true, service.publishFirmware ("quarn-manifest", "main-version", "9.0.0", rawImage (300, 4)));
    auto& u = plug (unitConfig());

    begin (u.getDeviceId(), FlashMode::BuiltIn);
    run();

    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (u.getFlash(), padded (alternate, 32));
    // The built-in mode holds for one update only; by the time the outcome is reported it is back
    // to Latest.
    EXPECT_EQ (flashModeAtFinish, FlashMode::Latest);
    // The source is online here, so the empty list proves that the mode kept it from asking, even
    // for the manifest.
    EXPECT_TRUE (service.getServer().getRequestedPaths().isEmpty());
}

//==============================================================================
TEST (WiredFirmwareReplies, QueryAndStatusReadersStayInsideTheReply)
{
    // The version is packed in two bytes, low one first: 0x21 holds minor 2 and patch 1, 0x01 the
    // major. The block length 0x0040 and the second value 0x1234 follow, also with the low byte
    // first.
    const std::uint8_t query[] { 'I', 'A', 0x21, 0x01, 0x40, 0x00, 0x34, 0x12, 0x00 };
    const auto read = WiredUpdateReply::readQuery (query, sizeof (query));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->version, (FirmwareVersion { 1, 2, 1 }));
    EXPECT_EQ (read->blockLength, 64);
    EXPECT_EQ (read->secondValue, 0x1234);

    // The fields end with the eighth byte, so seven bytes would cut the second value in half.
    EXPECT_FALSE (WiredUpdateReply::readQuery (query, 7));                 // too short for its fields
    const std::uint8_t refused[] { 'I', 'N', 0, 0, 0x40, 0, 0, 0, 0 };
    EXPECT_FALSE (WiredUpdateReply::readQuery (refused, sizeof (refused)));
    const std::uint8_t other[] { 'E', 'A' };
    // A reply counts only for the command whose letter it repeats, so an accepted 'E' does not
    // confirm a 'P'.
    EXPECT_FALSE (WiredUpdateReply::isAccepted ('P', other, sizeof (other)));
    EXPECT_TRUE (WiredUpdateReply::isAccepted ('E', other, sizeof (other)));
    // With a length of 1 the status byte lies outside the reply and must not be read, although the
    // array holds one.
    EXPECT_FALSE (WiredUpdateReply::statusOf ('E', other, 1));
}

TEST (WiredFirmwareImages, LayoutOfAnImage)
{
    auto image = rawImage (64);
    image[32] = 0x35;   // minor 3, patch 5
    image[33] = 0x02;   // major 2
    // The last four bytes of the image form the trailing value, low byte first: 78 56 34 12 reads
    // as 0x12345678.
    image[60] = 0x78;
    image[61] = 0x56;
    image[62] = 0x34;
    image[63] = 0x12;

    const auto layout = WiredFirmwareImage::read (image.data(), image.size());
    ASSERT_TRUE (layout.has_value());
    EXPECT_EQ (layout->length, 64u);
    EXPECT_EQ (layout->version, (FirmwareVersion { 2, 3, 5 }));
    EXPECT_EQ (layout->trailingValue, 0x12345678u);

    // The shortest length accepted, and below it the longest that is refused.
    EXPECT_TRUE (WiredFirmwareImage::read (image.data(), 38).has_value());
    EXPECT_FALSE (WiredFirmwareImage::read (image.data(), 37).has_value());
}
