// The consoles' updater, stepped by the tests on a stepped clock against a scripted console whose
// storage volume appears in a fixture mount table, formatted with its serial by mkfs.vfat, and whose
// firmware comes from a local update service.

#include <firmware/Dravel2FirmwareUpdater.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <platform/volumes/LinuxVolumeSystem.h>

#include <support/CatalogueScope.h>
#include <support/FirmwareServiceScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedDravelConsole.h>
#include <support/ScriptedHidRig.h>
#include <support/SteppedClock.h>
#include <support/VolumeFixture.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using testsupport::ScriptedDravelConsole;
using Bytes = std::vector<std::uint8_t>;
using State = FirmwareUpdater::State;
using Step = Dravel2FirmwareUpdater::Step;

// A console system image: gzip-compressed bytes.
Bytes consoleArchive (std::size_t size = 10000)
{
    // The inner scope destroys the compressor before the buffer is read, which writes out the end
    // of the gzip stream; without it the archive would be cut short.
    juce::MemoryOutputStream out;
    {
        // 15 + 16 window bits: a gzip header, as the consoles take it.
        juce::GZIPCompressorOutputStream zip (out, 9, 15 + 16);
        for (std::size_t i = 0; i < size; ++i)
            zip.writeByte (static_cast<char> ((i * 7919) % 251));
    }
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// Creates a FAT image of 1440 KB whose volume serial is the given hex text. An old file is deleted
// first because -C creates the file itself.
bool makeFatImage (const juce::File& node, const juce::String& serial)
{
    juce::ChildProcess mkfs;
    node.deleteFile();
    if (! mkfs.start (juce::StringArray { "/sbin/mkfs.vfat", "-C", "-i", serial, node.getFullPathName(), "1440" }))
        return false;
    // Reading to the end of the output waits for the tool to finish, so the exit code below is
    // final.
    mkfs.readAllProcessOutput();
    return mkfs.getExitCode() == 0 && node.existsAsFile();
}

class ConsoleUpdate : public testing::Test
{
protected:
    // The updater works with the source and the console, so it goes first. Its slots write to
    // lists declared after it, which are still alive here.
    ~ConsoleUpdate() override
    {
        updater.reset();
        source.reset();
        console.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        // Gives the fixture's sysfs an entry for each of the block devices 7:1 to 7:6, major 7
        // being the loop devices on Linux.
        for (int i = 1; i <= 6; ++i)
            fixture.sysfs().getChildFile ("dev/block/7:" + juce::String (i)).createDirectory();
        fixture.deviceNodes().createDirectory();
        // The node behind the console's volume. Its serial is the one that the volume texts in the
        // tests spell out, with or without a dash.
        ASSERT_TRUE (makeFatImage (fixture.deviceNodes().getChildFile ("loop7"), "1A2B3C4D"));
    }

    ScriptedDravelConsole& plug (ScriptedDravelConsole::Config config = {})
    {
        console = std::make_unique<ScriptedDravelConsole> (rig.system(), fixture, std::move (config));
        rig.registry().rescan();
        return *console;
    }

    /** Serves the console's archive and its digest, and makes the consoles' manifest that lists them
        on the console's channel. */
    void useService (const Bytes& archive, std::uint16_t productId = 85)
    {
        // Only the address and the digest are taken from this general manifest; they are entered
        // again below under the keys that the consoles look for.
        const auto general = juce::JSON::parse (service.publishFirmware ("console", "main", "9.0.0", archive));
        const auto listed = general["console"]["main"];
        // These objects are reference counted and belong to the juce::var that wraps them, so
        // nothing here deletes them.
        auto* entry = new juce::DynamicObject();
        entry->setProperty (FirmwareDataOTA::getVersionKey (productId), "9.0.0");
        entry->setProperty (FirmwareDataOTA::getUrlKey (productId), listed["firmware-URL"]);
        entry->setProperty (FirmwareDataOTA::getDigestKey (productId), listed["firmware-md5"]);
        auto* listing = new juce::DynamicObject();
        listing->setProperty (FirmwareDataOTA::getChannelKey (productId, false, false), juce::var (entry));
        // The console families' own manifests list it at the top; the general one under its key.
        const auto key = FirmwareDataOTA::getProductManifestKey (productId);
        auto* root = key.isEmpty() ? listing : new juce::DynamicObject();
        if (key.isNotEmpty())
            root->setProperty (key, juce::var (listing));
        manifest = juce::JSON::toString (juce::var (root));
        // Kept so that tests can compare what the console installed with what was served.
        served = archive;
    }

    Dravel2FirmwareUpdater& makeUpdater()
    {
        // The same manifest fills all three places, so the product finds its entry whichever one
        // it reads. The old source is destroyed here, so an earlier updater must have been dropped
        // before.
        source = std::make_unique<FirmwareDataOTA> (true, manifest, manifest, manifest, false, false, &clock, false);
        updater = std::make_unique<Dravel2FirmwareUpdater> (rig.registry(), worker, source.get(), volumes, &clock);
        auto& u = *updater;
        u.finished.connect ([this] (State s) { outcomes.push_back (s); });
        u.stateNotice.connect ([this] (State s) { notices.push_back (s); });
        u.progress.changed.connect ([this] (double p) { progress.push_back (p); });
        u.firmwareReady.connect ([this] {
            ++ready;
            updater->start();
        });
        // As the generic updater does, both signals lead to selectFirmware, whether a download
        // took place or none was needed.
        notNeeded = source->downloadNotNeeded.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        downloaded = source->downloadFinished.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        return u;
    }

    void begin (int id)
    {
        // The manifest is handed over when the updater is made, so useService() has to come before
        // the first begin().
        if (updater == nullptr)
            makeUpdater();
        updater->deviceId.set (id);
    }

    /** Steps the firmware source's download to its end and lets its signals arrive. */
    bool fetch()
    {
        // Real time, since the transfer from the local service does not follow the stepped clock.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (source->getJobState() != 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            source->useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        // Needs ready at 0 beforehand when an updater is used again, or it returns before the new
        // firmware is there.
        return testsupport::runMessageLoopUntil ([this] { return ready > 0; });
    }

    // Makes one call of the worker, then moves the clock by the wait it asked for, rescans the
    // registry and lets posted work run. The steps before and after are listed without 0 and
    // without direct repeats.
    bool step()
    {
        if (! worker.contains (updater.get()))
            return false;
        const auto note = [this] (int s) {
            if (s != 0 && (steps.empty() || steps.back() != s))
                steps.push_back (s);
        };
        note (updater->getStep());
        const int wait = updater->useTimeSlice();
        note (updater->getStep());
        clock.advance (static_cast<std::uint32_t> (wait));
        rig.registry().rescan();
        testsupport::runMessageLoopFor (2);
        return true;
    }

    /** Steps until the outcome; the console comes back returnAfter steps after it left to install. */
    void run (int maxSteps = 1000, int returnAfter = 4)
    {
        // Counts only steps in which the console is gone and its last command was 'U', so an
        // absence at another point does not bring it back. A negative returnAfter keeps it away
        // for good.
        int away = 0;
        for (int i = 0; i < maxSteps && outcomes.empty(); ++i)
        {
            if (! step())
                testsupport::runMessageLoopFor (2);
            if (console != nullptr && returnAfter >= 0 && ! console->isPresent() && ! console->getCommands().empty()
                && console->getCommands().back() == 'U' && ++away >= returnAfter)
                console->returnFromInstall();
        }
        testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); }, 2000);
    }

    testsupport::CatalogueScope catalogue { { { 85, {}, "", std::nullopt }, { 48, {}, "", std::nullopt } } };
    testsupport::FirmwareServiceScope service;
    testsupport::ScriptedHidRig rig;
    testsupport::SteppedClock clock;
    testsupport::VolumeFixture fixture;
    std::vector<juce::StringArray> commandsRun;
    // Volumes are looked up in the fixture's mount table, sysfs and device nodes. Commands are
    // only recorded and reported as successful, and an unmount is passed on to the scripted
    // console, so no drive of the machine running the test is touched.
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(),
                                          [this] (const juce::StringArray& arguments) {
                                              commandsRun.push_back (arguments);
                                              if (arguments[1] == "unmount" && console != nullptr)
                                                  console->ejected (arguments);
                                              return true;
                                          },
                                          fixture.deviceNodes() };
    juce::TimeSliceThread worker { "stepped by the test" };
    juce::String manifest;
    Bytes served;
    std::unique_ptr<FirmwareDataOTA> source;
    std::unique_ptr<ScriptedDravelConsole> console;
    std::unique_ptr<Dravel2FirmwareUpdater> updater;
    sigslot::scoped_connection notNeeded, downloaded;

    std::vector<State> outcomes, notices;
    std::vector<double> progress;
    std::vector<int> steps;
    int ready = 0;
};

juce::MemoryBlock blockOf (const Bytes& b)
{
    return juce::MemoryBlock (b.data(), b.size());
}
} // namespace

//==============================================================================
TEST_F (ConsoleUpdate, TheArchiveAndItsDigestGoOntoTheConsolesVolumeAndItInstalls)
{
    useService (consoleArchive());
    auto& c = plug();
    c.volumeRoot().getChildFile ("archive.md5").replaceWithText ("an older digest, replaced\n");
    begin (c.getDeviceId());
    ASSERT_TRUE (fetch());
    ASSERT_EQ (ready, 1);

    run();

    ASSERT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (steps, (std::vector<int> { 2, 3, 4, 5, 6, 7, 8, 9 }));   // then 11, which finishes at once
    // 'V' asks for the volume's id, 'M' makes the console show its volume, and 'U' starts the
    // install once the files are on it.
    EXPECT_EQ (c.getCommands(), "VMU");
    ASSERT_TRUE (c.installedArchive().has_value());
    EXPECT_EQ (*c.installedArchive(), blockOf (served));
    ASSERT_TRUE (c.installedDigest().has_value());
    EXPECT_EQ (c.installedDigest()->toString().trim(), juce::MD5 (served.data(), served.size()).toHexString());
    EXPECT_EQ (c.getEjects(), 1);
    // The eject must name the device node behind the console's own mount.
    EXPECT_TRUE (c.getEjectArguments().contains ("/dev/loop7"));
    EXPECT_DOUBLE_EQ (progress.back(), 1.0);
    EXPECT_FALSE (notices.empty());
    EXPECT_EQ (notices.back(), State::Installing);
    EXPECT_EQ (updater->deviceId.get(), -1);
}

// Copying ends at 0.5, and the install adds its elapsed time divided by 300000 ms.
TEST_F (ConsoleUpdate, InstallProgressGrowsWithTheTimeSinceTheInstallBegan)
{
    useService (consoleArchive());
    auto& c = plug();
    begin (c.getDeviceId());
    ASSERT_TRUE (fetch());

    for (int i = 0; i < 200 && updater->getStep() != Step::installing; ++i)
        ASSERT_TRUE (step());
    ASSERT_EQ (updater->getStep(), Step::installing);
    ASSERT_DOUBLE_EQ (progress.back(), 0.5);

    // The step that took 'U' moved the clock by 500 ms after it.
    const struct
    {
        // With the 500 ms from the last step, 74500 makes 75000 and so 0.5 + 0.25. Two more
        // advances of 75000 give 1.0 and 1.25: the value is not held at 1 when the install takes
        // longer.
        std::uint32_t advanceMs;
        double expected;
    } times[] = { { 74500, 0.75 }, { 75000, 1.0 }, { 75000, 1.25 } };
    for (const auto& t : times)
    {
        SCOPED_TRACE (t.expected);
        clock.advance (t.advanceMs);
        // Called directly, because step() would move the clock by a wait of its own and spoil the
        // sums.
        updater->useTimeSlice();
        testsupport::runMessageLoopFor (2);
        EXPECT_NEAR (progress.back(), t.expected, 1e-9);
    }
}

// 'V' is sent at most twice; after two rounds without a valid reply the update fails. A single
// invalid reply is passed over without asking again, and a missing reply to 'M' does no harm,
// since the volume itself is what counts.
TEST_F (ConsoleUpdate, ConsoleCasesByTheirReplies)
{
    const struct
    {
        const char* label;
        std::string volumeText;
        int silentVolumeReplies = 0, invalidVolumeReplies = 0;
        bool answersSwitch = true, resetFirst = false;
        State outcome;
        const char* commands;
    } cases[] = {
        { "lower-case text with a dash", "1a2b-3c4d", 0, 0, true, false, State::Succeeded, "VMU" },
        { "an invalid reply, then a valid one", "1A2B-3C4D", 0, 1, true, false, State::Succeeded, "VMU" },
        { "no reply to 'V' twice", "1A2B-3C4D", 2, 0, true, false, State::Failed, "VV" },
        { "only invalid replies to 'V'", "1A2B-3C4D", 0, 1000, true, false, State::Failed, "VV" },
        { "reset first", "1A2B3C4D", 0, 0, true, true, State::Succeeded, "VRMU" },
        { "no reply to 'M'", "1A2B3C4D", 0, 0, false, false, State::Succeeded, "VMU" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        updater.reset();
        console.reset();
        outcomes.clear();
        steps.clear();
        rig.registry().rescan();
        useService (consoleArchive (2000));
        ScriptedDravelConsole::Config config;
        config.volumeText = c.volumeText;
        auto& unit = plug (config);
        unit.silenceVolumeReplies (c.silentVolumeReplies);
        unit.invalidVolumeRepliesFirst (c.invalidVolumeReplies);
        unit.answerSwitch (c.answersSwitch);
        makeUpdater();
        // Asked for before the device is set; it adds an 'R' between 'V' and 'M'.
        if (c.resetFirst)
            updater->updateAllParts();
        ready = 0;
        begin (unit.getDeviceId());
        ASSERT_TRUE (fetch());
        run();
        EXPECT_EQ (outcomes, std::vector<State> { c.outcome });
        EXPECT_EQ (unit.getCommands(), c.commands);
        // Removes the mount so that the next console starts without a volume.
        fixture.removeMount ("DRAVEL");
    }
}

TEST_F (ConsoleUpdate, AnIdThatIsNotTheWholeSerialTouchesNoDrive)
{
    // A second volume, whose serial the short ids would match by a part of it.
    ASSERT_TRUE (makeFatImage (fixture.deviceNodes().getChildFile ("loop8"), "1A000000"));
    fixture.addMount ("OTHER", "loop8");
    fixture.media ("OTHER").getChildFile ("keep.txt").replaceWithText ("mine");

    // The length is given because the texts contain a zero byte, at which a plain C string would
    // end. The literals are split after \0 so that the digits that follow are not read as part of
    // the octal escape.
    for (const std::string& text : { std::string ("\0" "2345678AB", 10), std::string ("-" "\0" "345678AB", 10), std::string ("1A\0" "45678AB", 10) })
    {
        SCOPED_TRACE (juce::String::toHexString (text.data(), static_cast<int> (text.size())));
        updater.reset();
        console.reset();
        outcomes.clear();
        rig.registry().rescan();
        useService (consoleArchive (2000));
        ScriptedDravelConsole::Config config;
        config.volumeText = text;
        auto& unit = plug (config);
        makeUpdater();
        ready = 0;
        begin (unit.getDeviceId());
        ASSERT_TRUE (fetch());
        // Taken after the download, so only the machine's own time is measured.
        const auto startedAt = clock.nowMs();
        run();
        EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
        // It waited for its volume after 'M' and gave up at the 30 s limit.
        EXPECT_GE (clock.nowMs() - startedAt, Dravel2FirmwareUpdater::volumeWatchdogMs);
        // Shows that the limit for the volume ended the update and not the longer one for the
        // whole update.
        EXPECT_LT (clock.nowMs() - startedAt, Dravel2FirmwareUpdater::watchdogMs);
        // The odd text still passes as a reply, since 'M' follows; it fails only when no volume
        // matches it.
        EXPECT_EQ (unit.getCommands(), "VM");
        EXPECT_TRUE (commandsRun.empty());
        // Only keep.txt, which the test put there, is on the other volume: neither archive nor
        // digest was copied to it.
        EXPECT_EQ (fixture.media ("OTHER").getNumberOfChildFiles (juce::File::findFiles), 1);
        fixture.removeMount ("DRAVEL");
    }
}

TEST_F (ConsoleUpdate, AFailedDigestCopySkipsTheArchiveAndFails)
{
    useService (consoleArchive());
    auto& c = plug();
    // Where the digest goes a folder stands, which no copy can replace.
    c.volumeRoot().getChildFile ("archive.md5").createDirectory();
    begin (c.getDeviceId());
    ASSERT_TRUE (fetch());
    run();

    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    // 'M' has to come before the copy, as the volume appears only after it. 'U' must not follow a
    // failed copy.
    EXPECT_EQ (c.getCommands(), "VM");
    // The digest goes first, so its failure leaves no archive behind on the volume.
    EXPECT_FALSE (c.volumeRoot().getChildFile ("archive.tar.gz").exists());
    EXPECT_EQ (c.getEjects(), 0);
}

TEST_F (ConsoleUpdate, VolumeIdsMatchOnlyTheWholeSerial)
{
    // An id matches only with all eight hex digits, in either case. Leading zeros belong to it:
    // for the serial 0xABCD, "0000ABCD" matches and "ABCD" does not.
    const struct
    {
        const char* id;
        std::uint32_t serial;
        bool matches;
    } cases[] = {
        { "1A2B3C4D", 0x1A2B3C4D, true }, { "1a2b3c4d", 0x1A2B3C4D, true }, { "0000ABCD", 0xABCD, true },
        { "", 0x1A2B3C4D, false },        { "1A", 0x1A2B3C4D, false },      { "2B3C", 0x1A2B3C4D, false },
        { "1A2B3C4D5", 0x1A2B3C4D, false }, { "1A2B3C4G", 0x1A2B3C4D, false }, { "ABCD", 0xABCD, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Dravel2FirmwareUpdater::volumeIdMatches (c.id, c.serial), c.matches) << c.id;

    // The text starts after the status byte 'A'. The dash is dropped and the id ends after eight
    // digits, so the 'E' at index 10 is not part of it.
    const std::uint8_t reply[12] = { 'A', '1', 'a', '2', 'b', '-', '3', 'c', '4', 'd', 'E', 0 };
    EXPECT_TRUE (Dravel2FirmwareUpdater::isValidVolumeReply (reply, sizeof (reply)));
    EXPECT_EQ (Dravel2FirmwareUpdater::volumeIdOf (reply, sizeof (reply)), "1a2b3c4d");
    EXPECT_FALSE (Dravel2FirmwareUpdater::isValidVolumeReply (reply, 10));
    const std::uint8_t zeros[12] = { 'A', '1', '2' };
    EXPECT_FALSE (Dravel2FirmwareUpdater::isValidVolumeReply (zeros, sizeof (zeros)));
}

TEST_F (ConsoleUpdate, WrongFirmwareNeverReachesTheConsole)
{
    // After a failed download, files under the names every download uses lie in the download
    // folders, also the console's own: nothing is taken from them.
    useService (consoleArchive());
    auto& c = plug();
    // Both console products get a matching archive and digest, so a fallback to either folder
    // would find files that look complete.
    for (const std::uint16_t productId : { 48, 85 })
    {
        const auto folder = FirmwareDataOTA::getDownloadFolder (productId);
        ASSERT_NE (folder, juce::File());
        folder.getChildFile ("archive.tar.gz").replaceWithData (served.data(), served.size());
        folder.getChildFile ("archive.md5").replaceWithText (juce::MD5 (served.data(), served.size()).toHexString());
    }
    service.getServer().getRoot().getChildFile ("fw").deleteRecursively();   // the download fails
    makeUpdater();
    begin (c.getDeviceId());
    // The result is not checked, because the download is meant to fail. The firmware is announced
    // all the same, and the start that follows ends in Failed before any command is sent.
    fetch();
    EXPECT_EQ (ready, 1);
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (c.getCommands(), "");
    EXPECT_FALSE (c.installedArchive().has_value());
}

TEST_F (ConsoleUpdate, AnArchiveThatIsNoGzipIsNeverCopied)
{
    // The digest is made from these same bytes, so it agrees with them; what gives the file away
    // is the missing gzip header.
    Bytes notGzip (5000, 0x41);
    useService (notGzip);
    auto& c = plug();
    begin (c.getDeviceId());
    fetch();
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (c.getCommands(), "");
    EXPECT_EQ (c.volumeRoot().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (ConsoleUpdate, AConsoleThatNeverReturnsFailsAtTheSixMinuteMark)
{
    useService (consoleArchive());
    auto& c = plug();
    begin (c.getDeviceId());
    ASSERT_TRUE (fetch());
    // The -1 keeps the console away after 'U', and the higher step limit leaves room for the full
    // wait on the stepped clock.
    run (2000, -1);
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (c.getCommands(), "VMU");

    // Back: setting the device again updates it.
    c.returnFromInstall();
    // The same updater is used again: once the registry lists the console, begin() sets its id
    // anew and the whole sequence runs a second time.
    rig.registry().rescan();
    outcomes.clear();
    ready = 0;
    begin (c.getDeviceId());
    ASSERT_TRUE (fetch());
    run();
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
}

TEST_F (ConsoleUpdate, TheGenericUpdaterMakesThisUpdaterForTheConsoles)
{
    auto& c = plug();
    // An offline source is enough, since only the choice of updater is checked, which follows from
    // setting the device.
    FirmwareDataOTA offline (false, "", "", "", false, false, &clock, false);
    GenericFirmwareUpdater generic (rig.registry(), &offline, &volumes, &clock);
    generic.deviceId.set (c.getDeviceId());
    EXPECT_NE (dynamic_cast<Dravel2FirmwareUpdater*> (generic.getModelUpdater()), nullptr);
}
