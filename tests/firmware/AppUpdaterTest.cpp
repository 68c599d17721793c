#include <firmware/CoheraAppUpdater.h>
#include <firmware/MixoraAppUpdater.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <sync/StringConstants.h>

#include <support/LocalHttpServer.h>
#include <support/MessageLoop.h>
#include <support/SteppedClock.h>
#include <support/StubCommand.h>
#include <support/TemporaryHome.h>
#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Outcome = TalmirAppUpdater::Outcome;

/** One release entry of the general manifest; empty texts are left out. */
struct Release
{
    juce::String version, address, digest;
    const char* platform = "linux";
    const char* channel = "main-version";
};

juce::String manifestText (const juce::String& applicationKey, const std::vector<Release>& releases)
{
    auto* platforms = new juce::DynamicObject();
    for (const auto& r : releases)
    {
        auto* entry = new juce::DynamicObject();
        if (r.version.isNotEmpty())
            entry->setProperty ("update-version", r.version);
        if (r.address.isNotEmpty())
            entry->setProperty ("download-URL", r.address);
        if (r.digest.isNotEmpty())
            entry->setProperty ("download-sha256", r.digest);

        auto channels = platforms->getProperty (r.platform);
        if (! channels.isObject())
        {
            channels = juce::var (new juce::DynamicObject());
            platforms->setProperty (r.platform, channels);
        }
        channels.getDynamicObject()->setProperty (r.channel, juce::var (entry));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty (applicationKey, juce::var (platforms));
    return juce::JSON::toString (juce::var (root), true);
}

juce::String coheraManifest (const std::vector<Release>& releases)
{
    return manifestText (CoheraAppUpdater::manifestKey, releases);
}

/** Counts what a job announces; steps it as its worker thread would. */
struct JobProbe
{
    explicit JobProbe (TalmirAppUpdater& job) : updater (job)
    {
        connections.emplace_back (updater.installStarted.connect ([this] { ++started; }));
        connections.emplace_back (updater.installFinished.connect ([this] (Outcome o) { outcomes.push_back (o); }));
        connections.emplace_back (updater.progress.changed.connect ([this] (double v) { progress.push_back (v); }));
    }

    /** Steps the job until it is idle and its end has been announced; false past a generous limit. */
    bool run()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (updater.getState() != TalmirAppUpdater::idle)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            updater.useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        return testsupport::runMessageLoopUntil ([this] { return ! outcomes.empty(); });
    }

    /** Starts the job as the prompt does and runs it to its end. */
    bool startAndRun()
    {
        updater.start();
        return run();
    }

    /** Steps until the job is in state (without running that state's step); false when it ends first. */
    bool stepUntil (int state)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (updater.getState() != state)
        {
            if (juce::Time::getMillisecondCounter() > deadline || updater.getState() == TalmirAppUpdater::idle)
                return false;
            updater.useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        return true;
    }

    TalmirAppUpdater& updater;
    int started = 0;
    std::vector<Outcome> outcomes;
    std::vector<double> progress;
    std::vector<sigslot::scoped_connection> connections;
};

/** A user's home with no desktop folder yet, the update service on a local server, and a stub
    xdg-open first on PATH that records what it was asked to show. */
class AppUpdaterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        setUpdateHostOverride ("http", server.getHost());
    }

    void TearDown() override { setUpdateHostOverride ("http", ""); }

    juce::File desktop() const { return home.getHome().getChildFile ("Desktop"); }
    juce::File package() const { return desktop().getChildFile ("CoheraInstaller.deb"); }
    // Anything that runs the test package leaves this behind.
    juce::File ranMarker() const { return home.getHome().getChildFile ("package-ran"); }

    juce::String packageScript() const { return "#!/bin/sh\ntouch '" + ranMarker().getFullPathName() + "'\n"; }

    /** Serves text at name; the address a manifest lists for it (without the scheme). */
    juce::String publish (const juce::String& name, const juce::String& text)
    {
        const auto file = server.getRoot().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return server.getHost() + "/" + name;
    }

    juce::String publishFile (const juce::String& name, const juce::File& source)
    {
        const auto file = server.getRoot().getChildFile (name);
        file.getParentDirectory().createDirectory();
        source.copyFileTo (file);
        return server.getHost() + "/" + name;
    }

    /** sha256sum's digest of a served file. */
    juce::String sha256sumOf (const juce::String& name) const { return sha256sumOfFile (server.getRoot().getChildFile (name)); }

    static juce::String sha256sumOfFile (const juce::File& file)
    {
        return testsupport::runTool ({ "sha256sum", file.getFullPathName() }).output.upToFirstOccurrenceOf (" ", false, false);
    }

    /** The package served at name and a manifest offering release 1.3.48 with it. */
    juce::String offerPackage (const juce::String& name)
    {
        const auto address = publish (name, packageScript());
        return coheraManifest ({ { "1.3.48", address, sha256sumOf (name) } });
    }

    juce::StringArray packageRequests() const
    {
        juce::StringArray requests;
        for (const auto& path : server.getRequestedPaths())
            if (! path.endsWith (".json"))
                requests.add (path);
        return requests;
    }

    testsupport::TemporaryHome home;
    testsupport::LocalHttpServer server;
    testsupport::StubCommand xdgOpen { "xdg-open" };
    testsupport::SteppedClock clock;
};

/** Makes a file one that this process cannot delete: immutable for root, in a read-only folder for
    anyone else; undone when it goes. */
class Undeletable
{
public:
    explicit Undeletable (const juce::File& f) : file (f)
    {
        if (::geteuid() == 0)
            made = testsupport::runTool ({ "chattr", "+i", file.getFullPathName() }).exitCode == 0;
        else
            made = ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0555) == 0;
    }

    ~Undeletable()
    {
        if (::geteuid() == 0)
            testsupport::runTool ({ "chattr", "-i", file.getFullPathName() });
        else
            ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    }

    bool made = false;

private:
    juce::File file;
};
} // namespace

//==============================================================================
TEST_F (AppUpdaterTest, VersionsFromTheServedManifest)
{
    const auto offered = [] (const juce::String& version) {
        return coheraManifest ({ { version, "example.invalid/CoheraInstaller.deb", juce::String::repeatedString ("ab", 32) } });
    };
    const auto deeplyNested = juce::String::repeatedString ("[", 2 << 20) + juce::String::repeatedString ("]", 2 << 20);

    const struct
    {
        const char* label;
        juce::String manifest;
        FirmwareVersion version;
        bool upToDate;
    } cases[] = {
        { "the running release", offered ("1.3.47"), { 1, 3, 47 }, true },
        { "a newer release", offered ("1.3.48"), { 1, 3, 48 }, false },
        { "an older release", offered ("1.2.99"), { 1, 2, 99 }, true },
        { "no manifest", "", {}, false },
        { "not JSON", "{oops", {}, false },
        { "no update-version", coheraManifest ({ { "", "example.invalid/CoheraInstaller.deb", "" } }), {}, false },
        { "a release of two parts", offered ("1.4"), {}, false },
        // The Windows entry names a package this build cannot use.
        { "only a Windows entry", coheraManifest ({ { "1.3.48", "example.invalid/CoheraInstaller.msi", "", "windows" } }), {}, false },
        { "a newer release on the beta channel only", coheraManifest ({ { "1.3.47", "", "" }, { "9.9.9", "", "", "linux", "beta-version" } }), { 1, 3, 47 }, true },
        // 2 MiB of nesting overflowed the parser's stack; now it counts as no manifest.
        { "nested past the bound", deeplyNested, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        publish ("talmir-devices-manifest.json", c.manifest);
        const auto manifest = downloadManifest (Consts::devicesManifestPath);
        ASSERT_EQ (manifest, c.manifest);

        CoheraAppUpdater updater (manifest);
        EXPECT_EQ (updater.getManifestVersion(), c.version);
        EXPECT_EQ (updater.isUpToDate(), c.upToDate);
        EXPECT_EQ (updater.updateAvailable, ! c.upToDate);

        // Start-up offers an update only for a release it could read.
        const bool offers = updater.getManifestVersion() != FirmwareVersion {} && updater.updateAvailable;
        EXPECT_EQ (offers, (c.version == FirmwareVersion { 1, 3, 48 }));
        if (offers)
        {
            // The address comes from the service's scheme; the worker waits for the user.
            EXPECT_EQ (updater.getInstallerAddress(), "http://example.invalid/CoheraInstaller.deb");
            EXPECT_EQ (updater.getPackageDigest(), juce::String::repeatedString ("ab", 32));
            EXPECT_TRUE (updater.isWorkerThreadRunning());
            testsupport::runMessageLoopFor (3 * TalmirAppUpdater::stepIntervalMs);
            EXPECT_EQ (updater.getState(), TalmirAppUpdater::idle);
        }
    }

    EXPECT_TRUE (packageRequests().isEmpty());
}

TEST_F (AppUpdaterTest, TheEntryGivesTheAddressInTheServicesSchemeAndADigestOfSixtyFourHexadecimalDigits)
{
    const auto valid = juce::String::repeatedString ("0a", 32);
    const struct
    {
        juce::String digest, expected;
    } cases[] = {
        { valid, valid },
        { valid.toUpperCase(), valid },
        { valid.dropLastCharacters (1), "" },
        { valid + "0", "" },
        { valid.replaceSection (10, 1, "g"), "" },
        { " " + valid, "" },
    };

    // The service's scheme is https unless a test says otherwise.
    setUpdateHostOverride ("https", "");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.digest);
        CoheraAppUpdater updater (coheraManifest ({ { "1.3.48", "example.invalid/p.deb", c.digest } }), &clock, false);
        EXPECT_EQ (updater.getInstallerAddress(), "https://example.invalid/p.deb");
        EXPECT_EQ (updater.getPackageDigest(), c.expected);
    }
}

TEST_F (AppUpdaterTest, QuitAndDownloadLandsTheCheckedPackageOnTheDesktopAndShowsItsFolder)
{
    const auto offices = home.getHome().getChildFile ("Bureau");
    const struct
    {
        const char* label;
        std::function<void()> prepare;
        juce::File desktop;
    } cases[] = {
        { "no desktop folder yet", [] {}, desktop() },
        { "the XDG user folder",
          [&] {
              offices.createDirectory();
              home.getHome().getChildFile (".config/user-dirs.dirs").create();
              home.getHome().getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", false, false, "\n");
          },
          offices },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.prepare();
        const auto calls = xdgOpen.getCalls().size();
        const auto name = juce::String ("pkg/") + juce::String (static_cast<int> (&c - cases)) + "/CoheraInstaller.deb";

        CoheraAppUpdater updater (offerPackage (name), &clock, false);
        ASSERT_TRUE (updater.updateAvailable);
        JobProbe job (updater);
        ASSERT_TRUE (job.startAndRun());

        EXPECT_EQ (job.outcomes, std::vector<Outcome> { Outcome::downloaded });
        EXPECT_EQ (job.started, 1);

        const auto landed = c.desktop.getChildFile ("CoheraInstaller.deb");
        ASSERT_TRUE (landed.existsAsFile());
        EXPECT_EQ (sha256sumOfFile (landed), sha256sumOf (name));
        EXPECT_EQ (landed.loadFileAsString(), packageScript());

        // Shown, never run: its folder went to the file manager, the package itself nowhere.
        struct stat info {};
        ASSERT_EQ (::stat (landed.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0111, 0u);
        EXPECT_FALSE (ranMarker().exists());
        ASSERT_EQ (xdgOpen.getCalls().size(), calls + 1);
        EXPECT_EQ (xdgOpen.getCalls().back(), juce::StringArray (c.desktop.getFullPathName()));

        // 0 at the start, then fractions, 1 once downloaded, busy while checked and shown.
        ASSERT_FALSE (job.progress.empty());
        for (const auto value : job.progress)
            EXPECT_TRUE (value == -1.0 || (value >= 0.0 && value <= 1.0)) << value;
        EXPECT_NE (std::find (job.progress.begin(), job.progress.end(), 1.0), job.progress.end());
        EXPECT_EQ (job.progress.back(), -1.0);
    }

    EXPECT_EQ (packageRequests(), (juce::StringArray { "/pkg/0/CoheraInstaller.deb", "/pkg/1/CoheraInstaller.deb" }));
}

TEST_F (AppUpdaterTest, RefusedPackagesAreNeitherKeptNorShown)
{
    const auto name = juce::String ("pkg/CoheraInstaller.deb");
    const auto path = "/" + name;

    const struct
    {
        const char* label;
        std::function<juce::String()> manifest;   // serves what it needs
        bool requested;                           // the package was asked for
        bool planted = false;                     // an undeletable file lies under the download name
    } cases[] = {
        { "bytes that differ from the digest",
          [&] {
              const auto address = publish (name, packageScript());
              return coheraManifest ({ { "1.3.48", address, juce::String::repeatedString ("0", 64) } });
          },
          true },
        { "a byte short of the announced length",
          [&] {
              const auto manifest = offerPackage (name);
              server.serveBodyLacking (path, 1);
              return manifest;
          },
          true },
        { "a length past the size bound",
          [&] {
              const auto manifest = offerPackage (name);
              server.serveZeros (path, TalmirAppUpdater::maxPackageBytes + 1, true);
              return manifest;
          },
          true },
        { "status 404",
          [&] {
              const auto manifest = offerPackage (name);
              server.serveNotFound (path);
              return manifest;
          },
          true },
        { "no digest in the manifest", [&] { return coheraManifest ({ { "1.3.48", publish (name, packageScript()), "" } }); }, false },
        { "an undeletable file under the download name", [&] { return offerPackage (name); }, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        server.serveAllFiles();
        const auto requestsBefore = packageRequests().size();
        const auto manifest = c.manifest();

        std::unique_ptr<Undeletable> undeletable;
        if (c.planted)
        {
            ASSERT_TRUE (desktop().createDirectory().wasOk());
            ASSERT_TRUE (package().replaceWithText ("left here by someone else\n", false, false, "\n"));
            undeletable = std::make_unique<Undeletable> (package());
            if (! undeletable->made)
            {
                // Root on a file system without the immutable flag (tmpfs, overlays) has no way to
                // keep a file it owns; the case cannot be staged here.
                std::cout << "[ SKIPPED  ] " << c.label << ": the planted file cannot be made undeletable here\n";
                continue;
            }
        }

        CoheraAppUpdater updater (manifest, &clock, false);
        JobProbe job (updater);
        ASSERT_TRUE (job.startAndRun());

        EXPECT_EQ (job.outcomes, std::vector<Outcome> { Outcome::failed });
        EXPECT_TRUE (xdgOpen.getCalls().empty());
        EXPECT_FALSE (ranMarker().exists());
        EXPECT_EQ (packageRequests().size() > requestsBefore, c.requested);

        if (c.planted)
            EXPECT_EQ (package().loadFileAsString(), "left here by someone else\n");
        else
            EXPECT_FALSE (package().exists());

        undeletable.reset();
        package().deleteFile();
    }
}

TEST_F (AppUpdaterTest, ACancelOrTheTimeLimitEndsAStalledDownloadWithoutItsFile)
{
    const struct
    {
        const char* label;
        std::function<void (CoheraAppUpdater&)> interrupt;
        Outcome outcome;
    } cases[] = {
        { "cancel", [] (CoheraAppUpdater& u) { u.cancelRequested(); }, Outcome::cancelled },
        { "time limit", [this] (CoheraAppUpdater&) { clock.advance (1); }, Outcome::failed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto name = "stall/" + juce::String (static_cast<int> (&c - cases)) + "/CoheraInstaller.deb";
        CoheraAppUpdater updater (offerPackage (name), &clock, false);
        // Its first piece, then a long wait: the download has begun its file.
        server.serveSlowly ("/" + name, 60000);

        JobProbe job (updater);
        updater.start();
        ASSERT_TRUE (job.stepUntil (TalmirAppUpdater::downloading));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return package().existsAsFile(); }, 10000));

        // Just short of the limit, the download goes on.
        clock.advance (TalmirAppUpdater::jobTimeLimitMs - 1);
        updater.useTimeSlice();
        EXPECT_EQ (updater.getState(), TalmirAppUpdater::downloading);

        c.interrupt (updater);
        ASSERT_TRUE (job.run());
        EXPECT_EQ (job.outcomes, std::vector<Outcome> { c.outcome });
        EXPECT_FALSE (package().exists());
        EXPECT_TRUE (xdgOpen.getCalls().empty());
        EXPECT_EQ (updater.progress.get(), c.outcome == Outcome::cancelled ? -1.0 : 0.0);
    }
}

TEST_F (AppUpdaterTest, ACancelDuringAStepWinsOverTheStepsResult)
{
    // The file manager takes its time: the cancel comes while the package is being shown.
    const auto gate = home.getHome().getChildFile ("gate");
    testsupport::StubCommand slowXdgOpen ("xdg-open", "while [ ! -e '" + gate.getFullPathName() + "' ]; do sleep 0.02; done");

    CoheraAppUpdater updater (offerPackage ("pkg/CoheraInstaller.deb"), &clock, false);
    JobProbe job (updater);
    updater.start();
    ASSERT_TRUE (job.stepUntil (TalmirAppUpdater::showInstaller));

    std::thread worker ([&updater] { updater.useTimeSlice(); });
    const bool showing = testsupport::runMessageLoopUntil ([&] { return slowXdgOpen.getCalls().size() == 1; }, 10000);
    updater.cancel();
    gate.create();
    worker.join();
    ASSERT_TRUE (showing);

    EXPECT_EQ (updater.getState(), TalmirAppUpdater::cancelling);
    ASSERT_TRUE (job.run());
    EXPECT_EQ (job.outcomes, std::vector<Outcome> { Outcome::cancelled });
    EXPECT_FALSE (package().exists());
}

TEST_F (AppUpdaterTest, StartAndCancelOnlyActOnTheirStates)
{
    CoheraAppUpdater updater (offerPackage ("pkg/CoheraInstaller.deb"), &clock, false);
    JobProbe job (updater);

    // Nothing runs: a cancel leaves the job able to start.
    updater.cancel();
    EXPECT_EQ (updater.getState(), TalmirAppUpdater::idle);

    updater.start();
    ASSERT_TRUE (job.stepUntil (TalmirAppUpdater::downloading));
    updater.start();   // a second press while the job runs changes nothing
    EXPECT_EQ (updater.getState(), TalmirAppUpdater::downloading);

    ASSERT_TRUE (job.run());
    EXPECT_EQ (job.outcomes, std::vector<Outcome> { Outcome::downloaded });
    EXPECT_EQ (job.started, 1);

    // The same updater runs a job again after one ended, replacing the package it left.
    ASSERT_TRUE (job.startAndRun());
    EXPECT_EQ (job.outcomes, (std::vector<Outcome> { Outcome::downloaded, Outcome::downloaded }));
}

//==============================================================================
namespace
{
/** ZIP archives from Python's zipfile for the earlier product's updater. */
class ArchiveUpdaterTest : public AppUpdaterTest
{
protected:
    juce::File makeArchive (const juce::String& kind)
    {
        const auto file = home.getHome().getChildFile ("archives").getChildFile (kind + ".zip");
        file.getParentDirectory().createDirectory();
        const auto made = testsupport::runTool ({ "/usr/bin/python3", MIXORA_UPDATE_ARCHIVE_SCRIPT, file.getFullPathName(), kind });
        EXPECT_EQ (made.exitCode, 0) << made.output;
        return file;
    }

    /** Runs the updater's job over the archive of kind, served and listed with its digest. */
    std::vector<Outcome> runJob (const juce::String& kind)
    {
        const auto archive = makeArchive (kind);
        const auto name = "zip/" + kind + "/Mixora_WIN.zip";
        const auto address = publishFile (name, archive);
        MixoraAppUpdater updater (manifestText ("mixora-manifest", { { "9.0.0", address, sha256sumOf (name) } }), "mixora-manifest", &clock);
        updater.updateDownloadUrl();

        JobProbe job (updater);
        EXPECT_TRUE (job.startAndRun());
        return job.outcomes;
    }

    /** Every file under folder, as paths relative to it. */
    static juce::StringArray filesUnder (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
            names.add (f.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }
};
} // namespace

TEST_F (ArchiveUpdaterTest, UnpacksOntoTheDesktopAndShowsTheFirstEntry)
{
    EXPECT_EQ (runJob ("good"), std::vector<Outcome> { Outcome::downloaded });

    EXPECT_EQ (filesUnder (desktop()), (juce::StringArray { "Mixora Setup.sh", "Mixora_WIN.zip", "docs/readme.txt" }));
    EXPECT_EQ (desktop().getChildFile ("docs/readme.txt").loadFileAsString(), "placeholder notes\n");
    ASSERT_EQ (xdgOpen.getCalls().size(), 1u);
    EXPECT_EQ (xdgOpen.getCalls()[0], juce::StringArray (desktop().getFullPathName()));
}

TEST_F (ArchiveUpdaterTest, ArchivesThatReachOutsideTheDesktopOrLieAboutSizesWriteNothing)
{
    // A folder on the desktop that leads elsewhere: the path of an entry through it passes a check of
    // the text alone.
    const auto elsewhere = home.getHome().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());

    for (const auto* kind : { "parent", "nested-parent", "symlink", "through-link", "claims-past-bound", "longer-than-claimed", "empty" })
    {
        SCOPED_TRACE (kind);
        desktop().deleteRecursively();
        ASSERT_TRUE (desktop().createDirectory().wasOk());
        ASSERT_TRUE (elsewhere.getChildFile ("x").deleteFile());
        ASSERT_TRUE (elsewhere.createSymbolicLink (desktop().getChildFile ("outside"), true));

        EXPECT_EQ (runJob (kind), std::vector<Outcome> { Outcome::failed });

        EXPECT_FALSE (home.getHome().getChildFile ("x").exists());
        EXPECT_FALSE (elsewhere.getChildFile ("x").exists());
        EXPECT_FALSE (desktop().getChildFile ("ok.txt").exists());
        EXPECT_FALSE (desktop().getChildFile ("Mixora_WIN.zip").exists());
        EXPECT_EQ (filesUnder (desktop()), juce::StringArray());
        EXPECT_TRUE (xdgOpen.getCalls().empty());
    }
}
