// The transmitter backup against a scripted transmitter whose drive is a folder in a fixture mount
// table, listed with the volume serial of a FAT image (mkfs.vfat -i). HOME, and with it the desktop,
// is a temporary folder; the job is stepped by the tests on a stepped clock while its copy runs on
// the copy's own thread.

#include <firmware/Penrik2BackUp.h>
#include <platform/volumes/LinuxVolumeSystem.h>

#include <support/MessageLoop.h>
#include <support/ProcessThreads.h>
#include <support/ScriptedHidRig.h>
#include <support/SteppedClock.h>
#include <support/TemporaryHome.h>
#include <support/ToolResult.h>
#include <support/VolumeFixture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using testsupport::ScriptedHidRig;
using State = Penrik2BackUp::State;

namespace
{
constexpr const char* transmitterSerial = "1A2B3C4D";
constexpr juce::int64 wallClockMs = 1797535800000;   // 17 December 2026, 19:30 UTC

/** Sets LC_ALL while it lives. */
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name)
    {
        if (const char* old = std::getenv ("LC_ALL"))
            previous = old;
        ::setenv ("LC_ALL", name, 1);
    }

    ~ScopedLocale()
    {
        if (previous)
            ::setenv ("LC_ALL", previous->c_str(), 1);
        else
            ::unsetenv ("LC_ALL");
    }

private:
    std::optional<std::string> previous;
};

void write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

void writeBytes (const juce::File& file, std::size_t size, int seed)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock data (size);
    for (std::size_t i = 0; i < size; ++i)
        static_cast<char*> (data.getData())[i] = static_cast<char> ((i * 31 + (std::size_t) seed) & 0xFF);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

void link (const juce::File& at, const juce::File& target)
{
    std::filesystem::create_symlink (target.getFullPathName().toStdString(), at.getFullPathName().toStdString());
}

/** A transmitter's recordings as the drive holds them: nested folders, a file of several copy chunks,
    an empty file, a hidden file, an empty folder, and links that lead out of the tree. */
void fillDrive (const juce::File& drive, const juce::File& outside)
{
    writeBytes (drive.getChildFile ("Recordings/2026-12-17/take 1.wav"), 2 * DriveTreeCopy::chunkBytes + 12345, 1);
    writeBytes (drive.getChildFile ("Recordings/2026-12-17/take 2.wav"), 4000, 2);
    write (drive.getChildFile ("Recordings/empty.txt"), {});
    write (drive.getChildFile (".hidden"), "settings");
    write (drive.getChildFile ("a/b/c/d/deep.txt"), "deep");
    drive.getChildFile ("Empty folder").createDirectory();
    ASSERT_TRUE (drive.getChildFile ("Recordings/2026-12-17/take 1.wav").setLastModificationTime (juce::Time (1700000000000)));

    write (outside.getChildFile ("secret.txt"), "not on the drive");
    link (drive.getChildFile ("outside"), outside);
    link (drive.getChildFile ("Recordings/secret.txt"), outside.getChildFile ("secret.txt"));
}

/** What `diff -r` finds between two trees; empty when they are the same. */
juce::String treeDifferences (const juce::File& a, const juce::File& b)
{
    const auto result = testsupport::runTool ({ "diff", "-r", a.getFullPathName(), b.getFullPathName() });
    return result.exitCode == 0 ? juce::String() : result.output + " (exit " + juce::String (result.exitCode) + ")";
}

/** The date text Python's time.strftime makes for a time in a locale: short date, then the time of day
    without seconds as the US English locale writes it. */
juce::String pythonDateText (juce::int64 ms, const char* locale)
{
    const auto script = juce::String ("import locale, time\n"
                                      "locale.setlocale(locale.LC_ALL, '") + locale + "')\n"
                        "print(time.strftime('%x, %I:%M %p', time.localtime(" + juce::String (ms / 1000) + ")), end='')\n";
    return testsupport::runTool ({ "/usr/bin/python3", "-c", script }).output;
}

/** The backup over a scripted transmitter (product 30 unless given) and its drive, stepped by the test. */
class BackUpRun
{
public:
    explicit BackUpRun (std::uint16_t productId = 30)
    {
        transmitter = rig.plug (productId, 65, transmitterSerial);
        ScriptedHidRig::acknowledgeAll (*transmitter.device);

        backup.started.connect ([this] { events.add ("started"); });
        backup.deviceId.changed.connect ([this] (int id) { events.add ("id " + juce::String (id)); });
        backup.finished.connect ([this] (State s)
        {
            events.add ("finished " + juce::String (static_cast<int> (s)) + (juce::MessageManager::existsAndIsCurrentThread() ? "" : " elsewhere"));
            finishes.push_back (s);
            finishedAtMs = elapsed();
        });
    }

    /** Lists the drive in the mount table, from a FAT image with the transmitter's serial. */
    void mountDrive()
    {
        drive().createDirectory();
        fixture.addMount ("tx", "loop1");
        const auto image = fixture.deviceNodes().getChildFile ("loop1");
        image.getParentDirectory().createDirectory();
        const auto made = testsupport::runTool ({ "/sbin/mkfs.vfat", "-C", "-i", transmitterSerial, image.getFullPathName(), "1440" });
        ASSERT_EQ (made.exitCode, 0) << made.output;
    }

    juce::File drive() const { return fixture.media ("tx"); }
    juce::File desktop() const { return home.getHome().getChildFile ("Desktop"); }
    juce::File outside() const { return home.getHome().getChildFile ("elsewhere"); }

    void start()
    {
        startedAtMs = clock.nowMs();
        backup.deviceId.set (transmitter.id);
        backup.start();
    }

    std::uint32_t elapsed() { return platform::clock::Clock::elapsedMs (startedAtMs, clock.nowMs()); }

    /** One step as the job's thread makes it: the step, the posts it made, then its wait. */
    void step()
    {
        const int wait = backup.useTimeSlice();
        testsupport::runMessageLoopFor (1);
        clock.advance (static_cast<std::uint32_t> (wait));
    }

    /** Steps until the backup has finished (a copy takes the time it takes). */
    bool runToTheEnd()
    {
        const auto before = finishes.size();
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (finishes.size() == before && juce::Time::getMillisecondCounter() < deadline)
            step();
        return finishes.size() > before;
    }

    /** The backup folders on the desktop, by name. */
    juce::StringArray backupFolders() const
    {
        juce::StringArray names;
        for (const auto& f : desktop().findChildFiles (juce::File::findDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    testsupport::TemporaryHome home;
    ScopedLocale locale { "en_US.UTF-8" };
    testsupport::VolumeFixture fixture;
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(), [] (const juce::StringArray&) { return true; },
                                          fixture.deviceNodes() };
    testsupport::SteppedClock clock;
    ScriptedHidRig rig;
    ScriptedHidRig::Plugged transmitter;
    juce::TimeSliceThread thread { "never started" };
    Penrik2BackUp backup { rig.registry(), thread, &volumes, &clock, [] { return wallClockMs; } };

    juce::StringArray events;
    std::vector<State> finishes;
    std::uint32_t startedAtMs = 0, finishedAtMs = 0;
};
} // namespace

TEST (Penrik2BackUp, CopiesTheDriveIntoADatedFolderOnTheDesktop)
{
    BackUpRun run;
    run.mountDrive();
    fillDrive (run.drive(), run.outside());

    run.start();
    EXPECT_EQ (run.thread.getNumClients(), 1);
    ASSERT_TRUE (run.runToTheEnd());

    const auto dateText = pythonDateText (wallClockMs, "en_US.UTF-8");
    ASSERT_TRUE (dateText.contains (", ")) << dateText;
    const auto name = "BackUp " + dateText.replaceCharacters ("/:", "--");
    EXPECT_EQ (run.backupFolders().joinIntoString ("|"), name);
    EXPECT_EQ (run.events.joinIntoString (","), "id " + juce::String (run.transmitter.id) + ",started,id -1,finished 6");
    EXPECT_EQ (run.thread.getNumClients(), 0);
    EXPECT_EQ (run.backup.getState(), State::Idle);

    // The links are not followed: nothing from outside the drive, and no link, is in the copy.
    const auto copy = run.desktop().getChildFile (name);
    EXPECT_FALSE (copy.getChildFile ("outside").existsAsFile() || copy.getChildFile ("outside").isDirectory()
                  || copy.getChildFile ("outside").isSymbolicLink());
    EXPECT_FALSE (copy.getChildFile ("Recordings/secret.txt").exists() || copy.getChildFile ("Recordings/secret.txt").isSymbolicLink());
    EXPECT_EQ (copy.getChildFile ("Recordings/2026-12-17/take 1.wav").getLastModificationTime(), juce::Time (1700000000000));

    std::filesystem::remove (run.drive().getChildFile ("outside").getFullPathName().toStdString());
    std::filesystem::remove (run.drive().getChildFile ("Recordings/secret.txt").getFullPathName().toStdString());
    EXPECT_EQ (treeDifferences (run.drive(), copy), juce::String());

    // A second backup in the same minute.
    run.start();
    ASSERT_TRUE (run.runToTheEnd());
    EXPECT_EQ (run.finishes, (std::vector<State> { State::Done, State::Done }));
    EXPECT_EQ (run.backupFolders().joinIntoString ("|"), name + "|" + name + "(2)");
    EXPECT_EQ (treeDifferences (run.drive(), run.desktop().getChildFile (name + "(2)")), juce::String());
}

TEST (Penrik2BackUp, FailsWithoutATransmitterOrItsDrive)
{
    struct Case
    {
        const char* label;
        std::uint16_t productId;
        bool withDrive;
        State outcome;
        std::uint32_t notBeforeMs, byMs;   // when finished arrives, on the job's clock
    };
    const Case cases[] = {
        { "the transmitter that records nothing", 68, true, State::Failed, 2000, 2030 },
        { "a receiver", 31, true, State::Failed, 2000, 2030 },
        { "no drive", 30, false, State::Failed, 8000, 8050 },
        { "an empty drive", 30, true, State::Done, 3000, 60000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        BackUpRun run (c.productId);
        if (c.withDrive)
            run.mountDrive();

        run.start();
        ASSERT_TRUE (run.runToTheEnd());
        EXPECT_EQ (run.finishes, std::vector<State> { c.outcome });
        EXPECT_GE (run.finishedAtMs, c.notBeforeMs);
        EXPECT_LE (run.finishedAtMs, c.byMs);

        // Only an empty drive gives a folder, and an empty one.
        const auto folders = run.backupFolders();
        EXPECT_EQ (folders.size(), c.outcome == State::Done ? 1 : 0);
        if (c.outcome == State::Done)
        {
            EXPECT_EQ (run.desktop().getChildFile (folders[0]).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }
    }
}

TEST (Penrik2BackUp, ADriveThatGoesFailsTheBackupWhichRunsAgainOnceItIsBack)
{
    BackUpRun run;
    run.mountDrive();
    fillDrive (run.drive(), run.outside());

    // The drive goes while the copy runs, after its first file.
    std::atomic<int> files { 0 };
    run.backup.setCopyObserver ([&] (const std::string&)
    {
        if (++files == 2)
            run.drive().deleteRecursively (false);
    });

    run.start();
    ASSERT_TRUE (run.runToTheEnd());
    EXPECT_EQ (run.finishes, std::vector<State> { State::Failed });
    EXPECT_EQ (run.events.joinIntoString (","), "id " + juce::String (run.transmitter.id) + ",started,id -1,finished 7");

    // What was copied before stays; the copy's thread has ended.
    const auto folders = run.backupFolders();
    ASSERT_EQ (folders.size(), 1);
    const auto partial = run.desktop().getChildFile (folders[0]);
    juce::Array<juce::File> copied;
    partial.findChildFiles (copied, juce::File::findFiles, true);
    EXPECT_EQ (copied.size(), 1);
    EXPECT_EQ (testsupport::countThreadsNamed ("BackUp copy"), 0);

    // Back again: a second start copies everything.
    fillDrive (run.drive(), run.outside());
    run.start();
    ASSERT_TRUE (run.runToTheEnd());
    EXPECT_EQ (run.finishes, (std::vector<State> { State::Failed, State::Done }));
    EXPECT_EQ (run.backupFolders().size(), 2);
}

TEST (Penrik2BackUp, StartingAgainDuringACopyBeginsAnew)
{
    BackUpRun run;
    run.mountDrive();
    fillDrive (run.drive(), run.outside());

    // The first copy is held in its first file until the backup has been started again.
    juce::WaitableEvent holding, release;
    std::atomic<int> calls { 0 };
    run.backup.setCopyObserver ([&] (const std::string&)
    {
        if (++calls == 1)
        {
            holding.signal();
            release.wait (60000);
        }
    });

    run.start();
    while (! holding.wait (0) && run.elapsed() < 20000)
        run.step();
    ASSERT_EQ (run.backup.getState(), State::Copying);

    run.start();
    release.signal();
    ASSERT_TRUE (run.runToTheEnd());

    // One outcome, for the backup that was started last; it made a folder of its own.
    EXPECT_EQ (run.finishes, std::vector<State> { State::Done });
    EXPECT_EQ (run.events.joinIntoString (","), "id " + juce::String (run.transmitter.id) + ",started,started,id -1,finished 6");
    EXPECT_EQ (testsupport::countThreadsNamed ("BackUp copy"), 0) << "the first copy was stopped and waited for";
    const auto folders = run.backupFolders();
    ASSERT_EQ (folders.size(), 2);
    std::filesystem::remove (run.drive().getChildFile ("outside").getFullPathName().toStdString());
    std::filesystem::remove (run.drive().getChildFile ("Recordings/secret.txt").getFullPathName().toStdString());
    EXPECT_EQ (treeDifferences (run.drive(), run.desktop().getChildFile (folders[1])), juce::String());
}
