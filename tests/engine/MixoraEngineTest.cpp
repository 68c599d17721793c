/*
 * Drives the engine as one object: the tests write to session, settings and pad properties and
 * read the result on the recorder's tracks, on the pads or in the files a take leaves on disk. The
 * fixture owns what the engine is handed and outlives it. Tests of property wiring build the
 * engine with its clock off, while tests that need rendered audio hand it a simulated virtual
 * driver. Work that ends later, such as the folder scan, the built-in sounds or the console sync,
 * is awaited by running the message loop until a condition holds. Edits to channel uids and
 * positions are followed by channelsChanged(), which brings them to the tracks.
 */
#include <app/shell/Localisation.h>
#include <engine/backend/MixoraEngine.h>
#include <session/ProductFolders.h>
#include <session/RecordingMetaFile.h>
#include <session/SessionFile.h>
#include <sync/Identifiers.h>

#include <support/ConsolePeer.h>
#include <support/FakeAudioSystem.h>
#include <support/LogCapture.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidSystem.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/ToolResult.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <thread>

namespace
{
/** The engine on fake cards and no sound server, in a home of its own, with the built-in English
    texts. */
class MixoraEngineTest : public testing::Test
{
protected:
    MixoraEngineTest()
    {
        // JUCE keeps the current mappings for the whole process, so the destructor has to clear
        // what this installs, or it would leak into later tests.
        loadLocalisation ("en");
    }

    ~MixoraEngineTest() override
    {
        // Destroyed by hand because the members go only after this body: without this line the
        // engine would be torn down with the mappings already cleared.
        engine = nullptr;
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // Builds the engine on the fake cards. With startClock false nothing renders, so a test can
    // set states and compare properties without a second thread moving them.
    void makeEngine (bool startClock = true)
    {
        MixoraEngine::Platform p;
        p.audioSystem = &cards;
        // An empty choice carries no driver, so the result does not depend on whether the machine
        // running the tests has a sound server.
        p.chooseAudioServer = [] { return platform::audio::AudioServerChoice {}; };
        p.startClock = startClock;
        // Assigning over a live engine would build the new one before destroying the old, so two
        // would exist for a moment; a test that builds several resets the pointer first.
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));
    }

    // Needs an engine: the pointer is null until a test builds one, and again after a test resets
    // it.
    MultiTrackRecorder::Track& track (int i) { return engine->getRecorder().getTrack (i); }

    // Declared first so that it goes last: settings and engine are created and destroyed inside
    // the temporary home, and the engine, declared last, goes before everything it was given.
    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    std::unique_ptr<MixoraEngine> engine;
};
} // namespace

TEST_F (MixoraEngineTest, BuildsTheProductFolderFormatsAndClockWithNothingMapped)
{
    makeEngine();

    const auto folder = home.getHome().getChildFile ("Documents/Talmir Cohera");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (engine->getProductFolder(), folder);
    EXPECT_EQ (engine->getRecorder().getFolder(), folder.getFullPathName()) << "an empty LocalContentsPath";
    EXPECT_TRUE (engine->ready.get());
    EXPECT_EQ (engine->getStatusFlags(), 0u);

    auto& formats = engine->getFormatManager();
    ASSERT_EQ (formats.getNumKnownFormats(), 3);
    EXPECT_EQ (formats.getKnownFormat (0)->getFormatName(), "WAV file");
    EXPECT_EQ (formats.getKnownFormat (1)->getFormatName(), "MP3 file");
    EXPECT_EQ (formats.getKnownFormat (2)->getFormatName(), "FLAC file");
    EXPECT_EQ (engine->getRecorder().extension.get(), ".wav");

    // No card, no driver: the clock still runs, and the rate and block size reach every track.
    EXPECT_TRUE (engine->getAggregateDevice().isThreadRunning());
    EXPECT_TRUE (engine->getBackgroundThread().isThreadRunning());
    EXPECT_EQ (engine->getParams().sampleRate.get(), 48000.0);
    // The block size is not pinned to a number; what counts is that it is not zero and that every
    // track has the same one as the clock.
    const auto frames = engine->getParams().blockSize.get();
    EXPECT_GT (frames, 0u);
    for (int i = 0; i < MixoraEngine::numRecorderTracks; ++i)
    {
        EXPECT_EQ (track (i).sampleRate.get(), 48000.0) << i;
        EXPECT_EQ (track (i).blockSize.get(), frames) << i;
    }
    EXPECT_EQ (engine->getFilePlayer().sampleRate.get(), 48000.0);
}

// What the order of building and teardown is for, seen in what the services do. Each finds what it
// uses when it is built: the clock renders the session's channels through the mixer into the
// recorder, and every track takes its rate and block size from the clock and its name from the
// session. What the clock reads outlives it: the engine destroyed in the middle of a take, with the
// clock rendering into the recorder, leaves whole track files (under AddressSanitizer, a render into
// a service already gone fails the run) and saves the live session.
TEST_F (MixoraEngineTest, EachServiceFindsWhatItUsesAndTheClockOutlivesNothingItReads)
{
    // A format manager of the test's own, since the takes are read after the engine and its
    // formats are gone.
    juce::AudioFormatManager wav;
    wav.registerBasicFormats();
    settings.recording.set (ApplicationSettings::RecordingType::multiTrack);

    // Each round builds a new engine in the same home, where the round before left its session
    // file. The round number in the channel name shows that a file was written by this round and
    // is not a leftover.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        MixoraEngine::Platform p;
        p.audioSystem = &cards;
        p.chooseAudioServer = [] {
            platform::audio::AudioServerChoice choice;
            choice.driver = std::make_unique<testsupport::SimulatedVirtualDriver>();
            return choice;
        };
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));
        ASSERT_TRUE (engine->getAggregateDevice().hasVirtualEndpoints()) << "the clock renders for the endpoints";

        auto& session = engine->getSession();
        auto& lead = session.deviceChannels[0];
        lead.mixerChannel = MixerChannelTypeMixora::mic1;
        lead.position.set (0);
        lead.name.set ("Lead " + juce::String (round));
        // The last part of the uid is the bitmap of inputs in use: 1 is one input, so the track is
        // mono, and 3 would be two.
        lead.uid.set (ChannelUID { { 3, 4 }, 1u });
        session.channelsChanged();

        EXPECT_TRUE (track (0).enabled.get());
        EXPECT_TRUE (track (0).name.get().startsWith ("Lead " + juce::String (round)));
        EXPECT_EQ (track (0).sampleRate.get(), engine->getParams().sampleRate.get());
        EXPECT_EQ (track (0).blockSize.get(), engine->getParams().blockSize.get());
        // Taken now because track() goes through the engine, which is gone by the time the file is
        // opened.
        const auto trackFile = track (0).name.get() + ".wav";

        auto& recorder = engine->getRecorder();
        ASSERT_TRUE (recorder.start());
        // 48000 samples are one second at 48 kHz, enough that the later length check cannot pass
        // on an empty or barely started file.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return recorder.getSampleCounter() >= 48000; }));
        const juce::File take (recorder.getTakeFolder());
        // There is no recorder.stop() before this on purpose: the engine's destructor has to end
        // the running take and finish its files.
        engine = nullptr;

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (take.getChildFile (trackFile)));
        ASSERT_NE (reader, nullptr);
        EXPECT_GE (reader->lengthInSamples, 48000);
        // soxi prints the number of samples per channel, which gives a second opinion from a
        // program that shares no code with the JUCE reader.
        EXPECT_EQ (testsupport::runTool ({ "soxi", "-s", take.getChildFile (trackFile).getFullPathName() }).output.trim(),
                   juce::String (reader->lengthInSamples)) << "the header tells the length the data has";

        SessionData saved;
        ASSERT_TRUE (loadSessionData (saved, sessionFilePath().getFullPathName().toStdString()));
        // Asserted rather than expected, because the next line reads the first element.
        ASSERT_FALSE (saved.audioDevices.empty());
        EXPECT_EQ (juce::String (saved.audioDevices[0].name), "Lead " + juce::String (round));
    }
}

TEST_F (MixoraEngineTest, RecordingSettingAndFolderReachTheRecorder)
{
    makeEngine (false);

    // The settings are followed at once: the new extension is read straight after the change, with
    // no message loop in between.
    settings.compression.set (ApplicationSettings::CompressionType::mp3);
    EXPECT_EQ (engine->getRecorder().extension.get(), ".mp3");
    settings.compression.set (ApplicationSettings::CompressionType::wav);
    EXPECT_EQ (engine->getRecorder().extension.get(), ".wav");

    const auto elsewhere = home.getHome().getChildFile ("Takes");
    settings.localContentsPath.set (elsewhere.getFullPathName());
    EXPECT_EQ (engine->getRecorder().getFolder(), elsewhere.getFullPathName());
    // An empty path means the product folder again, not an empty folder name.
    settings.localContentsPath.set ({});
    EXPECT_EQ (engine->getRecorder().getFolder(), engine->getProductFolder().getFullPathName());

    // A finished take counts once, and its new folder is listed.
    auto& recorder = engine->getRecorder();
    auto& recordings = engine->getPodcastsContent();
    // The scan that follows construction has to be over first. Otherwise the count of 0 could just
    // mean that it had not finished, and the take created below could be found by it instead of by
    // the end of the recording.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return recordings.isScanIdle(); }, 10000));
    ASSERT_EQ (recordings.getNumRecordings(), 0);
    const auto take = engine->getProductFolder().getChildFile ("take");
    ASSERT_TRUE (take.createDirectory());
    // A take made by hand: a folder with a metadata file that names a stereo mix. The mix itself
    // is never written, so the listing has to come from the metadata.
    PodcastsContent::Item item;
    item.uid = 1;
    item.path = take.getChildFile ("StereoMix.wav").getFullPathName();
    ASSERT_TRUE (saveRecordingMeta (item, take.getChildFile ("Meta.xml").getFullPathName()));
    // The state is set directly, without start(), so no audio is recorded; the step from recording
    // to idle is what the engine counts as one finished take.
    recorder.recordState.set (MultiTrackRecorder::recording);
    recorder.recordState.set (MultiTrackRecorder::idle);
    EXPECT_EQ (engine->getSession().numTotalRecordings.get(), 1u);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return recordings.getNumRecordings() == 1; }, 10000));

    // The counter is unsigned: it goes on past the largest signed value.
    engine->getSession().numTotalRecordings.set (0x7FFFFFFFu);
    recorder.recordState.set (MultiTrackRecorder::recording);
    recorder.recordState.set (MultiTrackRecorder::idle);
    // 0x7FFFFFFF plus one is 0x80000000, which a signed counter could not hold.
    EXPECT_EQ (engine->getSession().numTotalRecordings.get(), 0x80000000u);
}

TEST_F (MixoraEngineTest, RecorderTracksFollowTheChannelsAndTheRecordingSetting)
{
    makeEngine (false);
    auto& session = engine->getSession();

    // Two of the maker's microphones and one other device at positions 0, 1, 2; slots 4 to 6 empty.
    struct Slot
    {
        const char* name;
        ChannelUID uid;
        bool other;
    };
    // The bitmaps decide the channel counts expected below: 1 gives one channel, 3 gives two. The
    // last slot has a name but an empty uid, so it is a channel without a device.
    const Slot slots[] { { "Nuvo", ChannelUID { { 3, 4 }, 1 }, false },
                         { "Nuvo", ChannelUID { { 5, 4 }, 3 }, false },
                         { "Desk", ChannelUID { { 0, 0 }, 1 }, true },
                         { "Spare", ChannelUID {}, false } };
    for (int i = 0; i < 4; ++i)
    {
        auto& c = session.deviceChannels[static_cast<size_t> (i)];
        c.mixerChannel = static_cast<MixerChannelTypeMixora> (i);
        c.uid.set (slots[i].uid);
        c.isNonTalmirDevice.set (slots[i].other);
        // An empty uid goes with position -1, the other slots with their own index; for these four
        // that makes 0, 1, 2 and -1.
        c.position.set (slots[i].uid == ChannelUID {} ? -1 : i);
        c.name.set (slots[i].name);
    }
    session.virtualChannels[2].uid.set (ChannelUID { { 9, 0 }, 1 });
    session.soundsChannel.uid.set (ChannelUID { { 16, 0 }, 1 });

    settings.recording.set (ApplicationSettings::RecordingType::stereo);
    session.channelsChanged();
    for (int i = 0; i < MixoraEngine::numRecorderTracks; ++i)
        EXPECT_EQ (track (i).enabled.get(), i == MixoraEngine::stereoMixTrack) << "stereo only: track " << i;

    settings.recording.set (ApplicationSettings::RecordingType::multiTrack);
    struct Expected
    {
        int track;
        bool enabled;
        const char* name;
        juce::uint64 channels;
    };
    // The number in a name is not the slot's: the microphones in slots 0 and 1 are Mic1 and Mic2,
    // while the other device in slot 2 starts its own count as Audio Device1. The empty slot 3
    // keeps a name but is not enabled. Tracks 9 and 13 have two channels although their uids carry
    // the bitmap 1, so the bitmap rule holds for the device channels only.
    const Expected table[] { { 0, true, "Nuvo Mic1", 1 },       { 1, true, "Nuvo Mic2", 2 },
                             { 2, true, "Desk Audio Device1", 1 }, { 3, false, "Spare Mic1", 1 },
                             { 7, false, "", 2 },                { 9, true, "Music", 2 },
                             { 13, true, "Sounds", 2 },          { 14, true, "StereoMix", 2 } };
    for (const auto& e : table)
    {
        SCOPED_TRACE (e.track);
        EXPECT_EQ (track (e.track).enabled.get(), e.enabled);
        EXPECT_EQ (track (e.track).name.get(), e.name);
        EXPECT_EQ (track (e.track).numChannels.get(), e.channels);
    }

    // A renamed channel renames its track.
    session.deviceChannels[1].name.set ("Boom");
    EXPECT_EQ (track (1).name.get(), "Boom Mic2");
}

TEST_F (MixoraEngineTest, TrackCountsChangeOnlyWhileTheClockIsKeptOut)
{
    makeEngine (false);
    auto& session = engine->getSession();
    settings.recording.set (ApplicationSettings::RecordingType::multiTrack);

    std::atomic<bool> held { false }, released { false };
    // Plays the part of the clock: it holds the lock that keeps the set of devices still, while
    // the test thread asks for a change that has to wait for it.
    std::thread clock ([&] {
        const juce::ScopedLock sl (engine->getAggregateDevice().getDeviceSetLock());
        held = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        // Set while the lock is still held, as the lock is released only at the end of the lambda.
        // A change made by a thread that waited for the lock therefore always finds it true.
        released = true;
    });
    // Without this wait the test thread could take the lock first, and the test would pass without
    // anything having been kept out.
    while (! held)
        std::this_thread::yield();

    bool changedWhileHeld = false;
    int changes = 0;
    // Judges each change at the moment it happens and keeps a bad verdict, so a later good change
    // cannot hide an early one.
    sigslot::scoped_connection watch = track (0).numChannels.changed.connect ([&] (const juce::uint64&) {
        ++changes;
        changedWhileHeld = changedWhileHeld || ! released;
    });
    // Bitmap 3 takes the track from one channel to two. The exact count of one change also shows
    // that setting the uid and then calling channelsChanged() does not write the value twice.
    session.deviceChannels[0].uid.set (ChannelUID { { 3, 4 }, 3 });
    session.channelsChanged();
    clock.join();

    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (changedWhileHeld);
    EXPECT_EQ (track (0).numChannels.get(), 2u);
}

// Needs no engine: the choice is made by a static function from a list of uids and a lookup, so
// each case is plain data.
TEST (MixoraEnginePadsSource, StreamingConsoleAndItsFirmwareChooseTheRange)
{
    using UID = BaseSessionInfo::UID;
    const auto info = [] (std::uint16_t product, std::array<std::uint8_t, 3> version) {
        HidDeviceInfo i;
        i.productId = product;
        i.firmwareVersion = version;
        return i;
    };
    struct Case
    {
        const char* label;
        std::vector<UID> active;
        std::map<int, HidDeviceInfo> devices;
        UID uid;
        SmartPads::RangeInfo range;
    };
    // In a uid such as { 4, 1 } the first number is the device id given to the lookup and the
    // second the kind. Product 0x55 gets the small range at 1.1.4 and the large one from 1.1.5.
    // Version 2.0.0 passes although its last digit is below 5, so the parts are compared in order
    // and not one by one. In the row with three uids, id 4 is the first of kind 1 and has another
    // product, so the search ends there and the matching id 6 is not used.
    const Case cases[] {
        { "no device", {}, {}, UID::invalid(), { 64, 8, 0, 7 } },
        { "console at 1.1.4", { { 4, 1 } }, { { 4, info (0x55, { 1, 1, 4 }) } }, { 4, 1 }, { 8, 4, 0, 1 } },
        { "console at 1.1.5", { { 4, 1 } }, { { 4, info (0x55, { 1, 1, 5 }) } }, { 4, 1 }, { 64, 4, 0, 15 } },
        { "console at 2.0.0", { { 4, 1 } }, { { 4, info (0x55, { 2, 0, 0 }) } }, { 4, 1 }, { 64, 4, 0, 15 } },
        { "another kind-1 product", { { 4, 1 } }, { { 4, info (0x56, { 2, 0, 0 }) } }, UID::invalid(), { 64, 8, 0, 7 } },
        { "kind 1 without its info", { { 4, 1 } }, {}, UID::invalid(), { 64, 8, 0, 7 } },
        { "only the first kind-1 uid counts", { { 2, 0 }, { 4, 1 }, { 6, 1 } },
          { { 4, info (0x20, { 1, 0, 0 }) }, { 6, info (0x55, { 1, 2, 0 }) } }, UID::invalid(), { 64, 8, 0, 7 } },
        { "a console of another kind is no source", { { 4, 3 } }, { { 4, info (0x55, { 1, 2, 0 }) } }, UID::invalid(),
          { 64, 8, 0, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // An id that is not in the map yields no info, which is how the row without its info
        // reaches the function.
        const auto source = MixoraEngine::findPadsSource (c.active, [&] (int id) -> std::optional<HidDeviceInfo> {
            const auto it = c.devices.find (id);
            return it != c.devices.end() ? std::optional (it->second) : std::nullopt;
        });
        EXPECT_EQ (source.uid, c.uid);
        EXPECT_EQ (source.range, c.range);
    }
}

TEST_F (MixoraEngineTest, LocalPadsEnableThePadEnginesAndNothingChangesWhileTheFeederIsBusy)
{
    makeEngine (false);
    auto& pads = engine->getSmartPads();
    // The feeder starts out busy without a pads file, and the pads' source is not updated until it
    // has finished, so the checks below would be too early without this wait.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! engine->getDefaultSoundsAssigner().busy.get(); }, 20000));

    EXPECT_FALSE (pads.sessionUid.get().isValid());
    EXPECT_TRUE (engine->getSoundPads().enabled.get());
    EXPECT_TRUE (engine->getEffectsPads().enabled.get());
    EXPECT_EQ (pads.range.get(), (SmartPads::RangeInfo { 64, 8, 0, 7 }));

    // While the built-in sounds are assigned, the pads' source stays as someone left it.
    engine->getDefaultSoundsAssigner().busy.set (true);
    // Deliberately differs from the local range { 64, 8, 0, 7 }, so an update that ran in spite of
    // the busy flag would be seen.
    pads.range.set ({ 8, 4, 0, 1 });
    engine->updatePadsSource();
    EXPECT_EQ (pads.range.get(), (SmartPads::RangeInfo { 8, 4, 0, 1 }));

    // The feeder's end runs the update.
    engine->getDefaultSoundsAssigner().busy.set (false);
    EXPECT_EQ (pads.range.get(), (SmartPads::RangeInfo { 64, 8, 0, 7 }));
}

TEST_F (MixoraEngineTest, EngagedLocalPadsEndWhenTheChannelsChange)
{
    makeEngine (false);
    auto& pad = engine->getSmartPads().getPad (5);
    // The pads are the engine's own here, as no console is connected. Nobody would send a release
    // for a pad left engaged, so the channel change has to end it.
    pad.active.set (true);
    engine->getSession().channelsChanged();
    EXPECT_FALSE (pad.active.get());
}

TEST_F (MixoraEngineTest, MirrorsTheConsolesUsbHostValue)
{
    makeEngine (false);
    // The value that stands before any console has reported one.
    EXPECT_EQ (engine->usbHostOnUsb2.get(), 0xFFFF);

    juce::ValueTree console ("ROOT");
    juce::ValueTree system (IDs::SYSTEM);
    system.setProperty (IDs::usbHostOnUsb2, 74, nullptr);
    console.appendChild (system, nullptr);

    // Shared between the peer and the engine's console tree, the two ends of one in-memory link.
    auto link = std::make_shared<testsupport::MemoryConnection>();
    testsupport::ConsolePeer peer (console, link);
    engine->getDeviceSession().getConsoleTree().addConnection (link);
    // The order matters: both ends are attached before the link comes up, and the full sync is
    // sent only over a link that is up.
    link->bringUp();
    peer.sendFullSync();

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return engine->usbHostOnUsb2Is74.get(); }));
    EXPECT_EQ (engine->usbHostOnUsb2.get(), 74);

    // A ValueTree is a handle to shared data, so this changes the tree the peer serves. No second
    // full sync is sent: the single change has to travel by itself.
    system.setProperty (IDs::usbHostOnUsb2, 73, nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return engine->usbHostOnUsb2.get() == 73; }));
    EXPECT_FALSE (engine->usbHostOnUsb2Is74.get());
}

// Builds no engine: the paths depend only on the temporary home, and the names only on the channel
// type.
TEST_F (MixoraEngineTest, ProductFilesAndRecordingNames)
{
    const auto product = home.getHome().getChildFile ("Documents/Talmir Cohera");
    EXPECT_EQ (productFolder(), product);
    EXPECT_EQ (sessionFilePath(), product.getChildFile ("Talmir Cohera.zsn"));
    EXPECT_EQ (padsFilePath(), product.getChildFile ("Sounds/Talmir Cohera.pads"));

    using T = MixerChannelTypeMixora;
    // Two types may share a name, as sounds and soundPads do. Types without a recording name, and
    // the number 17 cast to the type, give an empty text.
    const std::pair<T, const char*> names[] { { T::mic1, "Mic1" },      { T::mic4, "Mic4" },   { T::hdmi, "HDMI" },
                                              { T::sounds, "Sounds" },  { T::soundPads, "Sounds" },
                                              { T::chat, "Chat" },      { T::virtualPlayback, "Virtual" },
                                              { T::stream, "" },        { T::usb2Out, "" },    { T::monitor, "" },
                                              { static_cast<T> (17), "" } };
    for (const auto& [type, name] : names)
        EXPECT_EQ (recordingNameForType (type), name) << toIndex (type);
}

namespace
{
using testsupport::LogCapture;

/** Points the process's PipeWire clients at a folder while it lives; restores the variables after. */
struct RuntimeFolder
{
    explicit RuntimeFolder (const juce::File& folder)
    {
        // Only variables that are set are stored, so a missing entry later means the variable was
        // unset, which is not the same as set to an empty text.
        for (const char* name : { "PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "PIPEWIRE_REMOTE" })
            if (const char* value = std::getenv (name))
                saved[name] = value;
        ::setenv ("PIPEWIRE_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("PIPEWIRE_REMOTE");
    }

    ~RuntimeFolder()
    {
        for (const char* name : { "PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "PIPEWIRE_REMOTE" })
            if (const auto it = saved.find (name); it != saved.end())
                ::setenv (name, it->second.c_str(), 1);
            else
                ::unsetenv (name);
    }

    std::map<std::string, std::string> saved;
};
} // namespace

// With no server on the socket the engine runs the cards directly, says so once, and maps no virtual id.
TEST_F (MixoraEngineTest, WithoutASoundServerTheVirtualIdsStayUnmapped)
{
    // A folder without a socket in it: a client that looks here finds no server, whatever runs on
    // the machine.
    const auto empty = home.getHome().getChildFile ("run");
    ASSERT_TRUE (empty.createDirectory());
    RuntimeFolder runtime (empty);
    // Has to exist before the engine, since the line it waits for is logged while the engine is
    // built.
    LogCapture log;

    // chooseAudioServer is left alone here, unlike in makeEngine, so the engine's own search for a
    // server is what runs.
    MixoraEngine::Platform p;
    p.audioSystem = &cards;
    engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));

    EXPECT_FALSE (engine->isOnSoundServer());
    int said = 0;
    for (const auto& line : log.lines)
        said += line.contains ("no PipeWire server") ? 1 : 0;
    EXPECT_EQ (said, 1);

    EXPECT_FALSE (engine->getAggregateDevice().hasVirtualEndpoints());
    for (int id = 7; id <= 13; ++id)
        EXPECT_EQ (engine->getAggregateDevice().getIOMap().count (id), 0u) << id;
    EXPECT_TRUE (engine->getAggregateDevice().isThreadRunning());
    // The engine is a member of the fixture and would outlive the log capture and the changed
    // environment, which are locals, so it goes first.
    engine = nullptr;
}

// Renaming channels, changing their input bitmaps and the "Recording" setting during a take, while the
// clock renders into the recorder: every track file keeps the channel count it was opened with.
TEST_F (MixoraEngineTest, ChannelChangesDuringATakeKeepEveryTrackFileWhole)
{
    MixoraEngine::Platform p;
    p.audioSystem = &cards;
    p.chooseAudioServer = [] {
        platform::audio::AudioServerChoice choice;
        choice.driver = std::make_unique<testsupport::SimulatedVirtualDriver>();
        return choice;
    };
    engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));
    ASSERT_TRUE (engine->getAggregateDevice().hasVirtualEndpoints()) << "the clock renders for the endpoints";

    auto& session = engine->getSession();
    settings.recording.set (ApplicationSettings::RecordingType::multiTrack);
    for (int i = 0; i < 2; ++i)
    {
        auto& c = session.deviceChannels[static_cast<size_t> (i)];
        c.mixerChannel = static_cast<MixerChannelTypeMixora> (i);
        c.position.set (i);
        c.name.set ("Nuvo");
        // Channel 0 starts with one input and channel 1 with two, so the files of this take differ
        // in their channel counts.
        c.uid.set (ChannelUID { { 3 + i, 4 }, i == 0 ? 1u : 3u });
    }
    session.channelsChanged();

    auto& recorder = engine->getRecorder();
    // Noted before the take starts, because the loop below changes names, counts and which tracks
    // are enabled, while the files must stay as they were opened.
    std::map<juce::String, int> opened;   // file name to its track's channel count at the start
    for (int i = 0; i < MixoraEngine::numRecorderTracks; ++i)
        if (track (i).enabled.get())
            opened[track (i).name.get() + ".wav"] = static_cast<int> (track (i).numChannels.get());
    ASSERT_GE (opened.size(), 3u);   // the two channels and the stereo mix at least

    recorder.start();
    // Waits until the clock has rendered into the take, so that the first change already meets a
    // running recording.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return recorder.getSampleCounter() > 0; }));
    for (int round = 0; round < 30; ++round)
    {
        session.deviceChannels[0].name.set ("Nuvo " + juce::String (round));
        // Even rounds give one input and odd rounds two. Round 0 thus already asks for a mono
        // track while its open file is stereo.
        session.deviceChannels[1].uid.set (ChannelUID { { 4, 4 }, round % 2 == 0 ? 1u : 3u });
        session.channelsChanged();
        // Rounds 0, 3, 6 and so on switch to stereo only, which would disable the channels' tracks
        // in the middle of their files; the rounds between switch back.
        settings.recording.set (round % 3 == 0 ? ApplicationSettings::RecordingType::stereo
                                               : ApplicationSettings::RecordingType::multiTrack);
        testsupport::runMessageLoopFor (10);
    }
    recorder.stop();

    juce::AudioFormatManager wav;
    wav.registerBasicFormats();
    const juce::File take (recorder.getTakeFolder());
    for (const auto& [name, channels] : opened)
    {
        SCOPED_TRACE (name);
        // Looked up by the name at the start: channel 0 ends as "Nuvo 29", but its file keeps the
        // name it was opened with.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (take.getChildFile (name)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (static_cast<int> (reader->numChannels), channels);
        EXPECT_GT (reader->lengthInSamples, 0);
    }
}

// Without a pads file the first eight pads get the built-in sounds, pad 7 first, each with its press
// mode, in the pads' own folders; the feeder's busy flag ends once.
TEST_F (MixoraEngineTest, WithoutAPadsFileTheBuiltInSoundsFillTheFirstEightPads)
{
    makeEngine (false);
    auto& feeder = engine->getDefaultSoundsAssigner();
    // Still busy straight after construction, as the work needs the message loop. The watcher
    // below is therefore connected in time and cannot miss the end.
    ASSERT_TRUE (feeder.busy.get());
    int ends = 0;
    sigslot::scoped_connection watch = feeder.busy.changed.connect ([&] (const bool& b) { ends += b ? 0 : 1; });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! feeder.busy.get(); }, 20000));
    EXPECT_EQ (ends, 1);
    EXPECT_TRUE (engine->getSoundPads().enabled.get()) << "the feeder's end updates the pads' source";

    const auto sounds = soundsFolder();
    for (const auto& sound : DefaultSoundsAssigner::builtInSounds())
    {
        SCOPED_TRACE (sound.fileName);
        auto& pad = engine->getSmartPads().getPad (sound.padIndex);
        const juce::File file (pad.soundPath.get());
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getFileName(), sound.fileName);
        // The folders count from 1 and the pads from 0, so the sound of pad 7 lies below the
        // folder "8".
        EXPECT_TRUE (file.isAChildOf (sounds.getChildFile (juce::String (sound.padIndex + 1))));
        EXPECT_EQ (file.getSize(), sound.size);
        EXPECT_EQ (static_cast<int> (pad.pressMode.get()), sound.pressMode);

        juce::ChildProcess check;   // mpg123 decodes the file to nowhere
        ASSERT_TRUE (check.start (juce::StringArray { "mpg123", "-q", "-t", file.getFullPathName() }));
        check.waitForProcessToFinish (20000);
        EXPECT_EQ (check.getExitCode(), 0u);
    }
}

TEST_F (MixoraEngineTest, TheSessionNamesAndFindsSourcesThroughTheListsTheOwnerHandsIt)
{
    makeEngine (false);
    const ChannelUID microphone { { 0x42, 25 }, 1 };
    std::vector<std::uint16_t> askedProducts;
    // The first function offers the sources there are, the second names one of them and gives an
    // empty text for a source it does not know.
    engine->setSourceLists ([&] { return std::vector<ChannelUID> { microphone }; },
                            [&] (const ChannelUID& source, std::uint16_t productId) {
                                askedProducts.push_back (productId);
                                return source == microphone ? juce::String ("DESK MIC") : juce::String();
                            });

    auto& session = engine->getSession();
    // Clears the slots first, so that a microphone found afterwards can only have come from the
    // offered list.
    for (const auto& c : session.deviceChannels)
        session.removeChannel (c.uid.get());
    session.createDefaultSession();

    // Searched by uid, since which slot the default session picks is not part of what is checked.
    const auto named = std::find_if (session.deviceChannels.begin(), session.deviceChannels.end(),
                                     [&] (const auto& c) { return c.uid.get() == microphone; });
    ASSERT_NE (named, session.deviceChannels.end()) << "the default session took the offered source";
    EXPECT_EQ (named->name.get(), "DESK MIC");
    EXPECT_FALSE (askedProducts.empty());
}
