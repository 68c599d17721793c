// The assembled engine with a streaming console whose pad storage drive is mounted: the pads'
// folders and the pad sound assigner's console jobs follow the console's drive.

#include <app/shell/Localisation.h>
#include <devices/session/DeviceKinds.h>
#include <engine/backend/MixoraEngine.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <session/ProductFolders.h>

#include <support/CatalogueScope.h>
#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidSystem.h>
#include <support/TemporaryHome.h>
#include <support/ToolResult.h>
#include <support/VolumeFixture.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

namespace
{
using UID = BaseSessionInfo::UID;
using State = SoundPadAssigner::State;

/** The engine on fake cards and no sound server, in a home of its own, with a console plugged in
    whose serial is the model text of the fixture's console disk (its pad storage: media/CONSOLE/pads),
    which is mounted once the test says. */
class MixoraEngineConsolePadsTest : public testing::Test
{
protected:
    MixoraEngineConsolePadsTest()
    {
        loadLocalisation ("en");

        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = 85;
        d.serialNumber = "SERIAL123";
        d.versionNumber = 0x0120;   // 1.2.0: all 64 pads
        d.outputReportLength = 256;
        hidSystem.plug (d);
        consoleUid = makeDeviceUid (85, makeHidDeviceId (d.vendorId, d.productId, d.serialNumber));

        // The console's drive is out of the mount table until the test switches the console's link
        // on: the session switches it on as soon as the console connects, and a pass of the drive
        // watch that came after that would find the drive before the test looks.
        fullMountTable = fixture.mountInfo().loadFileAsString();
        fixture.removeMount ("CONSOLE");

        MixoraEngine::Platform p;
        p.audioSystem = &cards;
        p.chooseAudioServer = [] { return platform::audio::AudioServerChoice {}; };
        p.startClock = false;
        p.volumes = &volumes;
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));
    }

    ~MixoraEngineConsolePadsTest() override
    {
        engine = nullptr;
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    testsupport::CatalogueScope catalogue { { { 85, {}, "Brozel", std::nullopt } } };
    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    testsupport::VolumeFixture fixture;
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(), [] (const juce::StringArray&) { return true; },
                                          fixture.deviceNodes() };
    const juce::File storage = fixture.media ("CONSOLE").getChildFile ("pads");
    juce::String fullMountTable;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    UID consoleUid;
    std::unique_ptr<MixoraEngine> engine;
};

/** A short 48 kHz WAV, written by JUCE's own writer. */
juce::File writeTone (const juce::File& file)
{
    juce::AudioBuffer<float> tone (1, 4800);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.25f * std::sin (0.0576f * (float) i));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}
} // namespace

TEST_F (MixoraEngineConsolePadsTest, AConsolePadsSoundLandsInTheConsolesPadStorage)
{
    auto& pads = engine->getSmartPads();
    EXPECT_EQ (pads.padFolders.soundsFolder, soundsFolder());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! engine->getDefaultSoundsAssigner().busy.get(); }, 20000));
    ASSERT_EQ (pads.sessionUid.get(), consoleUid) << "the console plays the pads";
    EXPECT_EQ (pads.range.get(), (SmartPads::RangeInfo { 64, 4, 0, 15 }));
    EXPECT_EQ (pads.padFolders.padStorageRoot, juce::File()) << "its drive is not found yet";

    // The console's link is switched on (the mixer session does it for the console of a channel): the
    // drive watch finds its pad storage.
    engine->getDeviceSession().getConsoleSettings (consoleUid).syncEnabled.set (true);
    fixture.mountInfo().replaceWithText (fullMountTable);   // the drive comes: the lists change, a full pass
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.padFolders.padStorageRoot == storage; }, 5000));

    const auto source = writeTone (home.getHome().getChildFile ("tone.wav"));
    auto& assigner = engine->getSoundPadAssigner();
    std::vector<State> ends;
    int remountRequests = 0;
    sigslot::scoped_connection endWatch = assigner.finished.connect ([&] (State s) { ends.push_back (s); });
    sigslot::scoped_connection remountWatch = pads.remountPadStorage.changed.connect ([&] (bool r) { remountRequests += r ? 1 : 0; });

    assigner.targetPad.set (2);
    assigner.assignFile (source.getFullPathName());

    // The console's stand-in remounts its storage and clears the request.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.remountPadStorage.get(); }, 10000));
    EXPECT_TRUE (ends.empty()) << "the job waits for the console";
    pads.remountPadStorage.set (false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! ends.empty(); }, 10000));

    EXPECT_EQ (ends, (std::vector<State> { State::finished }));
    EXPECT_EQ (remountRequests, 1);
    const auto copy = storage.getChildFile ("3/tone.wav");
    ASSERT_TRUE (copy.existsAsFile()) << "the pad's folder of the console's storage, no Sound folder";
    juce::MemoryBlock a, b;
    source.loadFileAsData (a);
    copy.loadFileAsData (b);
    EXPECT_EQ (a, b) << "a WAV goes over unchanged";
    EXPECT_EQ (pads.getPad (2).soundPath.get(), copy.getFullPathName());
    EXPECT_FALSE (soundsFolder().getChildFile ("3/Sound/tone.wav").exists()) << "nothing in the local sounds folder";

    // A FLAC, which the console cannot play, is read through the engine's formats and goes over as a
    // 48 kHz 24-bit WAV of the same base name.
    const auto flac = home.getHome().getChildFile ("t.flac");
    ASSERT_EQ (testsupport::runTool ({ "sox", "-n", "-r", "44100", flac.getFullPathName(), "synth", "1", "sine", "440" }).exitCode, 0);
    ends.clear();
    assigner.targetPad.set (4);
    assigner.assignFile (flac.getFullPathName());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.remountPadStorage.get() || ! ends.empty(); }, 20000));
    pads.remountPadStorage.set (false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! ends.empty(); }, 10000));
    EXPECT_EQ (ends, (std::vector<State> { State::finished }));
    const auto converted = storage.getChildFile ("5/t.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (converted.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (storage.getChildFile ("5/t.flac").exists());
    EXPECT_EQ (pads.getPad (4).soundPath.get(), converted.getFullPathName());
}
