// The engine's transmitter backup while its background thread serves the recorder's writers: a copy
// runs on a thread of its own, so a track keeps being written while a copy is held in the middle,
// and the engine's shutdown ends a copy that is still running. A scripted transmitter, a drive in a
// fixture mount table and a home of the test's own; the backup runs on the system's clock.

#include <app/shell/Localisation.h>
#include <engine/backend/MixoraEngine.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <session/FileOutputAudioStream.h>

#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/ProcessThreads.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedHidSystem.h>
#include <support/TemporaryHome.h>
#include <support/ToolResult.h>
#include <support/VolumeFixture.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <atomic>

using State = Penrik2BackUp::State;

namespace
{
constexpr const char* transmitterSerial = "5EEDCAFE";

class MixoraEngineBackUp : public testing::Test
{
protected:
    MixoraEngineBackUp()
    {
        loadLocalisation ("en");

        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = 30;
        d.serialNumber = transmitterSerial;
        auto& device = hidSystem.plug (d);
        testsupport::ScriptedHidRig::acknowledgeAll (device);
        transmitterId = makeHidDeviceId (d.vendorId, d.productId, d.serialNumber);

        // The transmitter's drive: a few recordings, one of several copy chunks.
        const auto drive = fixture.media ("tx");
        for (int i = 0; i < 4; ++i)
        {
            juce::MemoryBlock data (i == 0 ? 3 * DriveTreeCopy::chunkBytes : 1000 + static_cast<std::size_t> (i), true);
            drive.getChildFile ("Recordings/take " + juce::String (i) + ".wav").getParentDirectory().createDirectory();
            drive.getChildFile ("Recordings/take " + juce::String (i) + ".wav").replaceWithData (data.getData(), data.getSize());
        }
        fixture.addMount ("tx", "loop1");
        const auto image = fixture.deviceNodes().getChildFile ("loop1");
        image.getParentDirectory().createDirectory();
        EXPECT_EQ (testsupport::runTool ({ "/sbin/mkfs.vfat", "-C", "-i", transmitterSerial, image.getFullPathName(), "1440" }).exitCode, 0);

        MixoraEngine::Platform p;
        p.audioSystem = &cards;
        p.chooseAudioServer = [] { return platform::audio::AudioServerChoice {}; };
        p.startClock = false;
        p.volumes = &volumes;
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));
        engine->getBackup().finished.connect ([this] (State s) { finishes.push_back (s); });
    }

    ~MixoraEngineBackUp() override
    {
        engine = nullptr;
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    /** Starts a backup whose copy is held at its first file until holdWhile says no more. */
    void startHeldBackup (std::function<bool()> holdWhile)
    {
        engine->getBackup().setCopyObserver ([this, hold = std::move (holdWhile)] (const std::string&)
        {
            if (copyHeld.exchange (true))
                return;
            while (hold() && ! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
        });
        engine->getBackup().deviceId.set (transmitterId);
        engine->getBackup().start();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return copyHeld.load(); }, 30000));
    }

    juce::File backupFolder() const
    {
        const auto folders = home.getHome().getChildFile ("Desktop").findChildFiles (juce::File::findDirectories, false);
        return folders.size() == 1 ? folders[0] : juce::File();
    }

    testsupport::TemporaryHome home;
    testsupport::VolumeFixture fixture;
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(), [] (const juce::StringArray&) { return true; },
                                          fixture.deviceNodes() };
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    std::unique_ptr<MixoraEngine> engine;
    int transmitterId = 0;
    std::atomic<bool> copyHeld { false };
    std::vector<State> finishes;
};
} // namespace

TEST_F (MixoraEngineBackUp, ARecorderTrackIsWrittenWhileACopyRuns)
{
    std::atomic<bool> release { false };
    startHeldBackup ([&] { return ! release.load(); });
    ASSERT_EQ (engine->getBackup().getState(), State::Copying);

    // A track written through the engine's background thread, several times its writer's queue while
    // the copy is held: each block waits for the room the thread makes.
    const auto take = home.getHome().getChildFile ("take.wav");
    juce::int64 total = 0;
    {
        FileOutputAudioStream track (engine->getBackgroundThread(), engine->getFormatManager());
        track.sampleRate = 48000.0;
        track.numChannels = 2;
        track.blockSize = 480;
        track.path = take.getFullPathName();
        ASSERT_TRUE (track.isOpen());

        juce::AudioBuffer<float> block (2, 480);
        block.clear();
        while (total < 4 * track.getFifoSize())
        {
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return track.getFreeSpace() >= 480; }, 10000))
                << "the background thread stopped serving its writers after " << total << " samples";
            track.write (block);
            total += 480;
        }
        EXPECT_EQ (engine->getBackup().getState(), State::Copying) << "the copy was held all along";
        track.reset();
    }
    EXPECT_EQ (testsupport::runTool ({ "soxi", "-s", take.getFullPathName() }).output.trim(), juce::String (total));

    release = true;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! finishes.empty(); }, 30000));
    EXPECT_EQ (finishes, std::vector<State> { State::Done });
    EXPECT_EQ (testsupport::runTool ({ "diff", "-r", fixture.media ("tx").getFullPathName(), backupFolder().getFullPathName() }).exitCode, 0);
}

TEST_F (MixoraEngineBackUp, ShuttingDownDuringACopyEndsIt)
{
    startHeldBackup ([] { return true; });
    ASSERT_EQ (testsupport::countThreadsNamed ("BackUp copy"), 1);

    engine = nullptr;

    EXPECT_EQ (testsupport::countThreadsNamed ("BackUp copy"), 0);
    EXPECT_TRUE (finishes.empty()) << "a backup cut short by the shutdown reports nothing";
    const auto folder = backupFolder();
    ASSERT_TRUE (folder.isDirectory()) << "what was copied stays";
    juce::Array<juce::File> files;
    folder.findChildFiles (files, juce::File::findFiles, true);
    EXPECT_TRUE (files.isEmpty()) << "the file that was being copied is not left in part";
}
