// The Nolvar kit updater's machine, stepped by the tests on a stepped clock against a simulated kit
// that keeps every image it receives. Archives are the test builds' built-in kit archives (made with
// Python's zipfile), or archives a test makes itself.

#include "FixtureFirmwareImages.h"

#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/NolvarFirmwareUpdater.h>

#include <support/FirmwareServiceScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedFirmwareImages.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedNolvarKit.h>
#include <support/SteppedClock.h>
#include <support/TemporaryHome.h>
#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
using testsupport::ScriptedNolvarKit;
using Bytes = std::vector<std::uint8_t>;
using State = FirmwareUpdater::State;
using Updater = NolvarFirmwareUpdater;

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

/** The entry of the built-in archive of the product whose name holds board, as Python's zipfile reads it. */
Bytes builtInEntry (std::uint16_t productId, const juce::String& board)
{
    // A product without a built-in archive gives an empty result, which holds() then rejects.
    const auto stream = getEmbeddedFirmwareImage (productId, false);
    if (stream == nullptr)
        return {};
    const auto bytes = testsupport::ScriptedFirmwareImages::bytesOf (*stream);
    const auto archive = juce::File::createTempFile (".zip");
    const auto entry = juce::File::createTempFile (".bin");
    archive.replaceWithData (bytes.data(), bytes.size());
    // Python serves as an independent ZIP reader, so the expected bytes do not come from the code
    // under test. With -c the arguments start at sys.argv[1]: archive, board name, output file. If
    // no entry name contains the board, next() raises and the exit code is not 0.
    const auto made = testsupport::runTool (
        { "/usr/bin/python3", "-c",
          "import sys, zipfile\n"
          "z = zipfile.ZipFile(sys.argv[1])\n"
          "name = next(n for n in z.namelist() if sys.argv[2] in n)\n"
          "open(sys.argv[3], 'wb').write(z.read(name))\n",
          archive.getFullPathName(), board, entry.getFullPathName() });
    // EXPECT rather than ASSERT: the function returns a value, and the temporary files below still
    // have to be deleted.
    EXPECT_EQ (made.exitCode, 0) << made.output;
    juce::MemoryBlock block;
    entry.loadFileAsData (block);
    archive.deleteFile();
    entry.deleteFile();
    return bytesOf (block);
}

/** The first length bytes of the image the kit holds, and whether every byte behind them is zero. */
bool holds (const Bytes& received, const Bytes& entry)
{
    // An empty entry must fail here, since comparing no bytes at all would succeed for any image.
    if (entry.empty() || received.size() < entry.size())
        return false;
    if (! std::equal (entry.begin(), entry.end(), received.begin()))
        return false;
    // The kit stores whole blocks, so a short last piece leaves padding. With 512 bytes left for a
    // block of 1536, the remaining 1024 must be zero.
    return std::all_of (received.begin() + static_cast<std::ptrdiff_t> (entry.size()), received.end(), [] (auto b) { return b == 0; });
}

// Builds a ZIP in memory whose entries are stored uncompressed (level 0). The builder takes
// ownership of each stream, and each stream copies its data.
Bytes zipOf (const std::vector<std::pair<juce::String, Bytes>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data.data(), data.size(), true), 0, name, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// Repeatable test data whose values wrap at 256: seed 9 gives 9, 22, 35 and reaches 0 at index 19.
Bytes pattern (std::size_t size, std::uint8_t seed)
{
    Bytes b (size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t> (i * 13 + seed);
    return b;
}

const auto current = ScriptedNolvarKit::versionWord (2, 0, 5);   // the built-in archive's version
const auto older = ScriptedNolvarKit::versionWord (2, 0, 4);

/** A scripted registry, a worker that never runs (the tests call useTimeSlice themselves), an
    offline firmware source and a stepped clock; the updater driven as the generic updater drives it. */
class NolvarUpdate : public testing::Test
{
protected:
    // The updater goes first because it holds a plain pointer to the source and its slots write to
    // outcomes and messages. Those are declared after it, so the default order would destroy them
    // before it.
    ~NolvarUpdate() override
    {
        updater.reset();
        source.reset();
        kit.reset();
    }

    // The returned reference is valid until the next call, which replaces the kit. The rescan
    // makes the registry see the device before a test sets its id.
    ScriptedNolvarKit& plug (ScriptedNolvarKit::Config config)
    {
        kit = std::make_unique<ScriptedNolvarKit> (rig.system(), std::move (config));
        rig.registry().rescan();
        return *kit;
    }

    /** The firmware source: offline, or online with a general manifest. */
    Updater& makeUpdater (bool online = false, const juce::String& manifest = {})
    {
        // The old source is destroyed here, so a previous updater must already be gone; tests that
        // loop reset it at the end of each round.
        source = std::make_unique<FirmwareDataOTA> (online, manifest, "", "", false, false, &clock, false);
        updater = std::make_unique<Updater> (rig.registry(), worker, source.get(), &clock);
        auto& u = *updater;
        // Keeps the id and the progress as they are when the signal arrives, because a test looks
        // only later.
        u.finished.connect ([this] (State s) {
            outcomes.push_back (s);
            deviceIdAtFinish = updater->deviceId.get();
            progressAtFinish = updater->progress.get();
        });
        u.message.changed.connect ([this] (const juce::String& m) { messages.push_back (m); });
        // Starts the update as soon as the firmware is ready. Setting deviceId is therefore enough
        // to set off the whole chain: source, selectFirmware, firmwareReady, start.
        u.firmwareReady.connect ([this] {
            ++ready;
            updater->start();
        });
        // Whether the source needs no download or has finished one, the same selection follows.
        // The connections are kept so that a test can cut one and select by hand.
        notNeeded = source->downloadNotNeeded.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        downloaded = source->downloadFinished.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        return u;
    }

    void begin (bool allParts = false)
    {
        // A test that needs an online source, or access to the connections, calls makeUpdater
        // first; otherwise an offline one is made here.
        if (updater == nullptr)
            makeUpdater();
        // Must come before the id is set, since that already starts the chain.
        if (allParts)
            updater->updateAllParts();
        updater->deviceId.set (kit->getDeviceId());
    }

    /** One call of the worker; then the clock moves by the wait it asked for, the kit carries out a
        restart, the registry scans and posted work runs. */
    bool step()
    {
        // Without a registered updater there is nothing to step, and false tells run() to serve
        // only the message loop.
        if (! worker.contains (updater.get()))
            return false;
        const int wait = updater->useTimeSlice();
        clock.advance (static_cast<std::uint32_t> (wait));
        // Before the rescan, so that a kit that leaves or returns now is noticed within the same
        // step.
        if (kit != nullptr)
            kit->service();
        rig.registry().rescan();
        testsupport::runMessageLoopFor (2);
        return true;
    }

    /** Steps the firmware source's download job to its end and lets its signals arrive. */
    bool fetch()
    {
        // Uses real time, not the stepped clock, so a job that never gets to state 0 fails the
        // test instead of hanging it.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (source->getJobState() != 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            source->useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        return testsupport::runMessageLoopUntil ([this] { return ready > 0; });
    }

    // Steps until the first outcome or the step limit, then gives a posted outcome a last chance
    // to arrive. It returns at once if outcomes is not empty, so clear it before a second run.
    void run (int maxSteps = 400)
    {
        for (int i = 0; i < maxSteps && outcomes.empty(); ++i)
            if (! step())
                testsupport::runMessageLoopFor (2);
        testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }, 2000);
    }

    std::vector<ScriptedNolvarKit::Command> commandsOf (char letter) const
    {
        std::vector<ScriptedNolvarKit::Command> r;
        for (const auto& c : kit->getCommands())
            if (c.letter == letter)
                r.push_back (c);
        return r;
    }

    // The rig and the clock are declared first and so destroyed last, after the source, kit and
    // updater that use them.
    testsupport::ScriptedHidRig rig;
    testsupport::SteppedClock clock;
    juce::TimeSliceThread worker { "stepped by the test" };
    std::unique_ptr<FirmwareDataOTA> source;
    std::unique_ptr<ScriptedNolvarKit> kit;
    std::unique_ptr<Updater> updater;
    sigslot::scoped_connection notNeeded, downloaded;

    std::vector<State> outcomes;
    std::vector<juce::String> messages;
    int ready = 0, deviceIdAtFinish = 0;
    double progressAtFinish = 0;
};

// By default both transmitters already have the version of the built-in archive, which leaves only
// the receiver to update.
ScriptedNolvarKit::Config kitConfig (std::uint16_t productId = 106, std::uint32_t word1 = current, std::uint32_t word2 = current)
{
    ScriptedNolvarKit::Config config;
    config.productId = productId;
    config.transmitterWords = { word1, word2 };
    return config;
}
} // namespace

//==============================================================================
TEST_F (NolvarUpdate, ADeviceBelowTheOldestUpdatableVersionFailsAtTheFirstStep)
{
    testsupport::FixtureFirmwareImagesScope images;
    for (const auto& [productId, version] : std::vector<std::pair<std::uint16_t, std::array<std::uint8_t, 3>>> {
             { 106, { 0, 2, 9 } }, { 105, { 0, 2, 0 } } })
    {
        SCOPED_TRACE (productId);
        outcomes.clear();
        auto config = kitConfig (productId);
        config.version = version;
        plug (config);
        begin();
        ASSERT_EQ (ready, 1);
        // One step must be enough for the failure; what follows only waits for the signal to
        // arrive.
        step();
        testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); });
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        // A failed update also clears the device id and sets the progress to its end.
        EXPECT_EQ (deviceIdAtFinish, -1);
        EXPECT_EQ (progressAtFinish, 1.0);
        // Asked nothing, started nothing.
        EXPECT_EQ (kit->getLetters().find_first_of ("UTO5"), std::string::npos) << kit->getLetters();
        updater.reset();
        // Set back so that the check for exactly one firmwareReady holds for the next product too.
        ready = 0;
    }
}

TEST_F (NolvarUpdate, CurrentTransmittersLeaveOnlyTheReceiverWhichGetsItsWholeImage)
{
    testsupport::FixtureFirmwareImagesScope images;
    auto& k = plug (kitConfig());
    begin();
    run();

    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (updater->getTargets(), std::vector<int> { Updater::receiver });
    // Two U ask the transmitters for their versions. Both are current, so O starts the receiver
    // straight away and no T appears.
    EXPECT_EQ (k.getLetters(), "UUORR");
    EXPECT_EQ (commandsOf ('U').at (0).argument, 1);
    EXPECT_EQ (commandsOf ('U').at (1).argument, 2);

    // The receiver image is not a whole number of blocks: its last piece went as one more block.
    const auto entry = builtInEntry (106, "nolvar_rx");
    ASSERT_EQ (entry.size() % 1536, 512u);
    const auto blocks = k.getBlocks();
    // Rounds up: the remainder of 512 bytes needs a block of its own after the whole ones.
    ASSERT_EQ (blocks.size(), (entry.size() + 1535) / 1536);
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ (blocks[i].target, Updater::receiver);
        // Offsets rise by one block length each time, so nothing is skipped or sent twice.
        EXPECT_EQ (blocks[i].offset, i * 1536);
    }
    EXPECT_TRUE (holds (k.getImage (Updater::receiver), entry));
    EXPECT_EQ (messages, std::vector<juce::String> { "RX" });
    EXPECT_EQ (deviceIdAtFinish, -1);
}

TEST_F (NolvarUpdate, AllPartsUpdatesBothTransmittersThenTheReceiverWithoutAskingVersionsFirst)
{
    testsupport::FixtureFirmwareImagesScope images;
    auto& k = plug (kitConfig (106, current, current));
    begin (true);
    run();

    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (updater->getTargets(), (std::vector<int> { 0, 1, 2 }));
    // start asked nothing: each 'U' is the check of a transmitter's version before it starts.
    EXPECT_EQ (k.getLetters(), "UT5RUT5RORR");
    const auto starts = commandsOf ('T');
    ASSERT_EQ (starts.size(), 2u);
    // The kit numbers transmitters from 1 while targets count from 0: argument 1 is target 0.
    EXPECT_EQ (starts[0].argument, 1);
    EXPECT_EQ (starts[1].argument, 2);
    EXPECT_EQ (messages, (std::vector<juce::String> { "TX1", "TX2", "RX" }));

    const auto tx = builtInEntry (106, "nolvar_tx");
    EXPECT_TRUE (holds (k.getImage (0), tx));
    EXPECT_TRUE (holds (k.getImage (1), tx));
    EXPECT_TRUE (holds (k.getImage (2), builtInEntry (106, "nolvar_rx")));
    int transmitterBlocks = 0;
    for (const auto& b : k.getBlocks())
        transmitterBlocks += b.target != Updater::receiver ? 1 : 0;
    // Transmitter blocks are 2016 bytes long. Adding 2015 before dividing rounds up, and both
    // transmitters get the same image.
    EXPECT_EQ (transmitterBlocks, static_cast<int> (2 * ((tx.size() + 2015) / 2016)));
}

TEST_F (NolvarUpdate, AnOlderTransmitterIsUpdatedBeforeTheReceiver)
{
    testsupport::FixtureFirmwareImagesScope images;
    auto& k = plug (kitConfig (106, current, older));
    begin();
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (updater->getTargets(), (std::vector<int> { 1, 2 }));
    // The first two U find that only the second transmitter is older. The third checks it again
    // just before T, and the receiver follows with O.
    EXPECT_EQ (k.getLetters(), "UUUT5RORR");
    EXPECT_TRUE (k.getImage (0).empty());
}

TEST (NolvarBlocks, BlockLengthsFollowTheTargetAndTheDeviceVersion)
{
    struct Case
    {
        int target;
        FirmwareVersion version;
        std::uint32_t length;
    };
    // For a transmitter the length changes between versions 0.2.0 (63) and 0.2.1 (2016); the
    // receiver has 1536 at either end of the tested range. FailuresAndEndsOfTheTransfer and the
    // image tests rely on these lengths being chosen correctly.
    for (const auto& c : { Case { 0, { 0, 2, 1 }, 2016 }, Case { 1, { 0, 3, 0 }, 2016 }, Case { 0, { 0, 2, 0 }, 63 },
                           Case { 2, { 0, 2, 0 }, 1536 }, Case { 2, { 2, 0, 5 }, 1536 } })
        EXPECT_EQ (Updater::blockLengthFor (c.target, c.version), c.length) << c.target << " " << c.version.toString();
}

// The name picks the archive entry to send. Transmitters share one board name in the products
// tested, while the receiver's depends on the product.
TEST (NolvarBlocks, BoardNamesByTargetAndProduct)
{
    EXPECT_STREQ (Updater::boardNameFor (0, 106), "nolvar_tx");
    EXPECT_STREQ (Updater::boardNameFor (1, 129), "nolvar_tx");
    EXPECT_STREQ (Updater::boardNameFor (2, 106), "nolvar_rx");
    EXPECT_STREQ (Updater::boardNameFor (2, 105), "nolvar_rx");
    EXPECT_STREQ (Updater::boardNameFor (2, 125), "nolvar_crx");
    EXPECT_STREQ (Updater::boardNameFor (2, 129), "nolvar_camrx");
}

TEST_F (NolvarUpdate, CameraReceiversTakeTheirOwnBoardFromTheirArchive)
{
    testsupport::FixtureFirmwareImagesScope images;
    for (const auto& [productId, board, archiveBytes] : std::vector<std::tuple<std::uint16_t, juce::String, std::size_t>> {
             { 125, "nolvar_crx", 2991686 }, { 129, "nolvar_camrx", 3001926 } })
    {
        SCOPED_TRACE (productId);
        outcomes.clear();
        // The size shows which built-in archive the product gets, before the update relies on it.
        EXPECT_EQ (testsupport::ScriptedFirmwareImages::bytesOf (*getEmbeddedFirmwareImage (productId, false)).size(), archiveBytes);
        auto& k = plug (kitConfig (productId));
        begin();
        run();
        EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
        EXPECT_TRUE (holds (k.getImage (Updater::receiver), builtInEntry (productId, board)));
        // begin() makes an updater only when there is none, so without this the next product would
        // run on the old one.
        updater.reset();
    }
}

TEST_F (NolvarUpdate, AnArchiveFetchedForTheProductIsPreferredToTheBuiltInOne)
{
    testsupport::FixtureFirmwareImagesScope images;
    testsupport::FirmwareServiceScope service;
    ASSERT_TRUE (service.isRunning());
    const auto rx = pattern (4000, 9);
    // The archive has a receiver entry only. That is enough because the kit below reports 9.0.0
    // for both transmitters, so neither needs an image.
    makeUpdater (true, service.publishFirmware ("nolvar-manifest", "main-version", "9.0.0", zipOf ({ { "nolvar_rx_9.0.0.bin", rx } })));
    auto& k = plug (kitConfig (106, ScriptedNolvarKit::versionWord (9, 0, 0), ScriptedNolvarKit::versionWord (9, 0, 0)));
    begin();
    // run() steps only the updater, so the download has to be finished first.
    ASSERT_TRUE (fetch());
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    // The image can only come from the fetched archive, as it is the pattern made above.
    EXPECT_TRUE (holds (k.getImage (Updater::receiver), rx));
}

TEST_F (NolvarUpdate, AnArchiveWithoutAUsableBoardEntryFailsBeforeAnythingIsStarted)
{
    const auto rx = pattern (3072, 1);
    for (const auto& [what, archive] : std::vector<std::pair<std::string, Bytes>> {
             { "no receiver entry", zipOf ({ { "nolvar_tx_1.bin", rx } }) },
             { "an empty entry", zipOf ({ { "nolvar_rx_1.bin", {} } }) },
             { "not a ZIP", pattern (4096, 3) } })
    {
        SCOPED_TRACE (what);
        outcomes.clear();
        testsupport::ScriptedFirmwareImages images ({ { "nolvar.zip", archive } });
        auto& k = plug (kitConfig());
        begin();
        run();
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        // U is left out of the letters on purpose: asking for versions changes nothing on the kit,
        // whereas T and O start an update.
        EXPECT_EQ (k.getLetters().find_first_of ("TO5"), std::string::npos) << k.getLetters();
        EXPECT_TRUE (k.getBlocks().empty());
        updater.reset();
    }
}

TEST_F (NolvarUpdate, FailuresAndEndsOfTheTransfer)
{
    struct Case
    {
        const char* what;
        std::function<void (ScriptedNolvarKit&)> script;
        State outcome;
        // Counts the O commands. Two means one failed transfer and one more attempt.
        int receiverStarts;
    };
    // Each scripted answer replaces the reply to one block. In the offset case the four bytes 00
    // 10 00 00 are read high byte first as 0x00100000. The last case queues five failures, and
    // since the fifth ends the update there is no sixth start.
    const std::vector<Case> cases {
        { "'S' 'R' mid-image ends it successfully", [] (auto& k) { k.scriptBlockAnswer ({ 'S', 'R' }); }, State::Succeeded, 1 },
        { "'S' 'F' fails the transfer, which is tried again", [] (auto& k) { k.scriptBlockAnswer ({ 'S', 'F' }); }, State::Succeeded, 2 },
        { "an offset past the image fails the transfer",
          [] (auto& k) { k.scriptBlockAnswer ({ 'A', 0, 0x00, 0x10, 0x00, 0x00 }); }, State::Succeeded, 2 },
        { "an answer that is neither an end nor an acceptance", [] (auto& k) { k.scriptBlockAnswer ({ 'X' }); }, State::Succeeded, 2 },
        { "five failed transfers end the update",
          [] (auto& k) {
              for (int i = 0; i < 5; ++i)
                  k.scriptBlockAnswer ({ 'S', 'I' });
          },
          State::Failed, 5 },
    };
    testsupport::FixtureFirmwareImagesScope images;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        outcomes.clear();
        auto& k = plug (kitConfig());
        c.script (k);
        begin();
        run();
        EXPECT_EQ (outcomes, std::vector<State> { c.outcome });
        EXPECT_EQ (static_cast<int> (commandsOf ('O').size()), c.receiverStarts);
        // Whether it succeeds or fails, the last command is R.
        EXPECT_EQ (k.getLetters().back(), 'R');
        // Only a repeated transfer is compared in full. An 'S' 'R' in the middle succeeds with
        // part of the image, and after five failures there is no complete one.
        if (c.outcome == State::Succeeded && c.receiverStarts > 1)
        {
            EXPECT_TRUE (holds (k.getImage (Updater::receiver), builtInEntry (106, "nolvar_rx")));
        }
        updater.reset();
    }
}

TEST_F (NolvarUpdate, ARefusingTransmitterIsPassedOverAfterThreeTriesAndTheFifthFailureEnds)
{
    testsupport::FixtureFirmwareImagesScope images;
    auto& k = plug (kitConfig());
    k.refuseTransmitterStart();
    begin (true);
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    std::vector<int> tries;
    for (const auto& c : commandsOf ('T'))
        tries.push_back (c.argument);
    // Three refusals pass over transmitter 1. The failures are counted across targets, so the
    // second refusal of transmitter 2 is the fifth in all and ends the update before the receiver
    // gets its turn.
    EXPECT_EQ (tries, (std::vector<int> { 1, 1, 1, 2, 2 }));
    EXPECT_TRUE (commandsOf ('O').empty());
    EXPECT_EQ (k.getLetters().back(), 'R');
}

TEST_F (NolvarUpdate, ATransmitterWithoutAVersionIsWaitedForFiveTimesThenTried)
{
    testsupport::FixtureFirmwareImagesScope images;
    // A version word of 0 stands for a transmitter that reports no version.
    auto& k = plug (kitConfig (106, 0, current));
    begin (true);
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    const auto letters = k.getLetters();
    // With all parts chosen, start asks nothing, so these are the first check and five more after
    // waiting. Then T is sent without a version.
    EXPECT_EQ (letters.substr (0, 7), "UUUUUUT") << letters;
    EXPECT_TRUE (holds (k.getImage (0), builtInEntry (106, "nolvar_tx")));
}

TEST_F (NolvarUpdate, PausedStopsEveryStepAndClearingItGivesAFreshWaitLimit)
{
    testsupport::FixtureFirmwareImagesScope images;
    auto& k = plug (kitConfig());
    k.stayAwayAfterRestart();
    begin();
    // To the wait for the receiver's return, which it does not come back from yet.
    for (int i = 0; i < 20 && updater->getStep() != Updater::waitingAfterRestart; ++i)
        step();
    ASSERT_EQ (updater->getStep(), Updater::waitingAfterRestart);

    updater->paused.set (true);
    for (int i = 0; i < 10; ++i)
    {
        // Each round passes a full wait limit, so the update would fail here if a paused updater
        // still measured time.
        clock.advance (Updater::waitLimitMs);
        step();
    }
    EXPECT_EQ (updater->getStep(), Updater::waitingAfterRestart);
    EXPECT_TRUE (outcomes.empty());

    updater->paused.set (false);
    // Within a limit that starts anew when the pause ends, but far beyond one that had kept
    // running from before it.
    clock.advance (50000);
    step();
    EXPECT_EQ (updater->getStep(), Updater::waitingAfterRestart);
    // First allows the return and then brings the kit back, so that run() can finish the wait.
    k.stayAwayAfterRestart (false);
    k.comeBack();
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
}

TEST_F (NolvarUpdate, AnUnpluggedDeviceFailsTheUpdateAndIsUpdatedOnceItIsBack)
{
    testsupport::FixtureFirmwareImagesScope images;
    auto& k = plug (kitConfig());
    makeUpdater();

    // Unplugged before its firmware is selected.
    notNeeded.disconnect();
    updater->deviceId.set (k.getDeviceId());
    k.leave();
    rig.registry().rescan();
    updater->selectFirmware (k.getDeviceId());
    // Selecting still reports the firmware as ready for a missing device; the failure comes only
    // from the steps after start.
    EXPECT_EQ (ready, 1);
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });

    // Unplugged in the middle of the receiver's image: the wait for it ends at the limit.
    outcomes.clear();
    k.comeBack();
    rig.registry().rescan();
    // Joined again so that setting the id runs the whole chain in the two remaining parts.
    notNeeded = source->downloadNotNeeded.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
    k.leaveAfterBlocks (1);
    updater->deviceId.set (k.getDeviceId());
    // Each step moves the clock by the wait the updater asks for, so the time limit is reached
    // without waiting in real time.
    run (200);
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (deviceIdAtFinish, -1);

    // Back, and set again: updated.
    outcomes.clear();
    // The same updater is used again: after a failure it only needs the id to be set once more.
    k.comeBack();
    rig.registry().rescan();
    updater->deviceId.set (k.getDeviceId());
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_TRUE (holds (k.getImage (Updater::receiver), builtInEntry (106, "nolvar_rx")));
}

TEST (NolvarReplies, VersionWordsAndBlockAnswers)
{
    const std::uint8_t u[] = { 'U', 'A', 0x53, 0x02, 0xFF, 0xFF, 0, 0 };
    // The version word is sent low byte first: 0x02 is the major number, and the halves of 0x53
    // are 5 and 3. A reply of only 5 bytes gives no version.
    EXPECT_EQ (Updater::versionFromReply (u, sizeof u), (FirmwareVersion { 2, 5, 3 }));
    EXPECT_FALSE (Updater::versionFromReply (u, 5).has_value());

    const std::uint8_t accepted[] = { 'C', 0, 0x00, 0x01, 0x02, 0x03, 0, 0 };
    const auto a = Updater::readBlockAnswer (accepted, sizeof accepted);
    EXPECT_EQ (a.kind, Updater::BlockAnswer::accepted);
    // The next offset is in bytes 2 to 5, high byte first, unlike the version word.
    EXPECT_EQ (a.nextOffset, 0x00010203u);
    // One byte short of the full 8, the same answer no longer counts as an acceptance.
    EXPECT_EQ (Updater::readBlockAnswer (accepted, 7).kind, Updater::BlockAnswer::other);
    const std::uint8_t ended[] = { 'S', 'D', 0, 0, 0, 0, 0, 0 };
    // In an answer that starts with S, the second byte is the status that tells how the transfer
    // ended.
    EXPECT_EQ (Updater::readBlockAnswer (ended, sizeof ended).status, 'D');
}

//==============================================================================
// A whole update as the program runs it: the generic updater's own worker thread, the registry
// scanning on the message loop, and the posted changes arriving there.
TEST (NolvarUpdateRun, AKitIsUpdatedOnTheUpdatersWorker)
{
    testsupport::FixtureFirmwareImagesScope images;
    testsupport::ScriptedHidRig rig;
    testsupport::SteppedClock clock;
    FirmwareDataOTA source { false, "", "", "", false, false, &clock, false };
    ScriptedNolvarKit kit (rig.system(), kitConfig (106, current, older));
    // The kit must be in the registry before its id is set below.
    rig.registry().rescan();

    GenericFirmwareUpdater generic (rig.registry(), &source, nullptr, &clock);
    std::vector<State> outcomes;
    std::vector<juce::String> messages;
    generic.finished.connect ([&] (State s) { outcomes.push_back (s); });
    generic.message.changed.connect ([&] (const juce::String& m) { messages.push_back (m); });

    generic.deviceId.set (kit.getDeviceId());
    // The generic updater must have picked the Nolvar machine for this product; without it the
    // rest would test nothing of it.
    ASSERT_NE (dynamic_cast<NolvarFirmwareUpdater*> (generic.getModelUpdater()), nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil (
        [&] {
            // No step() serves the kit here, so it has to carry out its restarts from this
            // condition, which is evaluated again while the message loop runs.
            kit.service();
            return ! outcomes.empty();
        },
        60000));

    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (generic.deviceId.get(), -1);
    // The first transmitter is current and is passed over, so TX1 never appears.
    EXPECT_EQ (messages, (std::vector<juce::String> { "TX2", "RX" }));
    EXPECT_TRUE (holds (kit.getImage (Updater::transmitter2), builtInEntry (106, "nolvar_tx")));
    EXPECT_TRUE (holds (kit.getImage (Updater::receiver), builtInEntry (106, "nolvar_rx")));
}
