/*
 * Starts and shuts down whole engines over one temporary home and checks the session and pads
 * files between the runs. A test prepares the files first, then calls makeEngine to have them
 * read, and sets engine to null for the shutdown. The fixture's home, fakes and settings outlive
 * those runs, so a second engine finds on disk what the first one left. A file that does not load
 * is expected under its own name plus .damaged, which the tests compare byte for byte with a copy
 * taken before the start.
 */
#include <app/shell/Localisation.h>
#include <engine/backend/MixoraEngine.h>
#include <session/MixoraSmartPads.h>
#include <session/ProductFolders.h>
#include <session/SessionFile.h>
#include <session/SmartPadsFile.h>

#include <support/CatalogueScope.h>
#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidSystem.h>
#include <support/TemporaryHome.h>

#include <support/ToolResult.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

// The session and pads files across a start and a shutdown of the engine, on fake cards in a home of
// its own: what is written, and that no start loses the user's files.
namespace
{
// The exit code of cmp is 0 only for equal contents; it is 1 for a difference and 2 when a file
// cannot be read, so a missing file counts as not the same.
bool sameBytes (const juce::File& a, const juce::File& b)
{
    return testsupport::runTool ({ "cmp", "-s", a.getFullPathName(), b.getFullPathName() }).exitCode == 0;
}

/** Collects the log lines written while it lives. */
struct LogCapture : juce::Logger
{
    // The current logger is global to the process and JUCE does not own it, so the destructor has
    // to unset it before this object goes.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    // Counts lines, not occurrences: a line that holds the text twice adds one. The match is
    // case-sensitive.
    int count (const juce::String& part) const
    {
        int n = 0;
        for (const auto& line : lines)
            n += line.contains (part) ? 1 : 0;
        return n;
    }
    juce::StringArray lines;
};

// The suffix goes after the whole name, extension included: take.wav gives take.wav.damaged.
juce::File aside (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged");
}

/** The pad names in the pads file as it is on disk. */
juce::StringArray padNamesOnDisk()
{
    auto data = std::make_unique<SmartPadDataArray>();
    juce::StringArray names;
    // A file that is absent or does not load gives an empty array. Indexing a StringArray out of
    // range gives an empty string, so a caller can poll for a name with [3] before the file is
    // readable.
    if (loadSmartPads (*data, padsFilePath().getFullPathName().toStdString()))
        for (const auto& pad : *data)
            names.add (juce::String::fromUTF8 (pad.name.c_str()));
    return names;
}

class MixoraEngineFiles : public testing::Test
{
protected:
    MixoraEngineFiles() { loadLocalisation ("en"); }

    ~MixoraEngineFiles() override
    {
        // The engine goes first, while the translations and the fixture's members it was given
        // still exist. The mappings are global, so they are cleared for the next test.
        engine = nullptr;
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // Set engine to null before calling this again. The new engine is built before the assignment
    // destroys the old one, so two engines would otherwise share the same files for a moment.
    void makeEngine()
    {
        MixoraEngine::Platform p;
        p.audioSystem = &cards;
        p.chooseAudioServer = [] { return platform::audio::AudioServerChoice {}; };
        p.startClock = false;
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));
    }

    /** A pads file of the user's own: every pad named and given a sound, as the program writes it. */
    juce::File writeUserPads()
    {
        SmartPadDataArray data;
        MixoraSmartPads pads;
        // Fills the data from a fresh set of pads, so the fields not set below hold the program's
        // defaults.
        pads.toData (data);
        for (size_t i = 0; i < data.size(); ++i)
        {
            data[i].name = "Pad " + std::to_string (i);
            // Folders count from 1 and pads from 0: pad 0 points at 1/take.wav and pad 63 at
            // 64/take.wav. Only the path is stored; no sound file is created.
            data[i].soundPath = soundsFolder().getChildFile (juce::String (i + 1) + "/take.wav").getFullPathName().toStdString();
            data[i].colour = 0xFF000000u + static_cast<std::uint32_t> (i);
        }
        const auto file = padsFilePath();
        // No engine need have run yet, so the folder may not exist.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (saveSmartPads (data, file.getFullPathName().toStdString()));
        return file;
    }

    // Call this while an engine is running. It reads the pads in memory, not the file, and
    // compares only the file name of each sound.
    void expectUserPads()
    {
        for (int i = 0; i < 64; ++i)
        {
            auto& pad = engine->getSmartPads().getPad (i);
            EXPECT_EQ (pad.name.get(), "Pad " + juce::String (i)) << i;
            EXPECT_EQ (juce::File (pad.soundPath.get()).getFileName(), "take.wav") << i;
        }
        EXPECT_FALSE (engine->getDefaultSoundsAssigner().busy.get()) << "no built-in sound goes over the user's pads";
    }

    // Members are destroyed in reverse order, so the home outlasts the engine, which writes its
    // files there as it shuts down.
    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    std::unique_ptr<MixoraEngine> engine;
};
} // namespace

TEST_F (MixoraEngineFiles, ShutdownWritesBothFilesAndTheNextStartReadsTheSession)
{
    makeEngine();
    engine->getSession().addChannel (MixoraSession::virtualUid (9));
    // Index 2 is where the test expects the channel just added for virtual id 9; the same index is
    // read back after the restart.
    engine->getSession().virtualChannels[2].mixes[3].outputLevelDB = -21.5f;   // saved with the next write
    engine = nullptr;

    const auto session = sessionFilePath(), pads = padsFilePath();
    ASSERT_TRUE (session.existsAsFile());
    ASSERT_TRUE (pads.existsAsFile());
    // Python's parser checks that both files are well-formed XML independently of the program's
    // own loader. A parse error ends the script with a non-zero exit code.
    EXPECT_EQ (testsupport::runTool ({ "/usr/bin/python3", "-c",
                             "import sys, xml.etree.ElementTree as E\nfor f in sys.argv[1:]: E.parse(f)",
                             session.getFullPathName(), pads.getFullPathName() }).exitCode, 0);

    makeEngine();
    const auto& music = engine->getSession().virtualChannels[2];
    EXPECT_EQ (music.uid.get(), MixoraSession::virtualUid (9));
    EXPECT_FLOAT_EQ (music.mixes[3].outputLevelDB.get(), -21.5f);
}

TEST_F (MixoraEngineFiles, AValidPadsFileSurvivesAMissingOrRejectedSessionFile)
{
    for (const bool oldSession : { false, true })
    {
        SCOPED_TRACE (oldSession ? "a version-2 session file" : "no session file");
        const auto pads = writeUserPads();
        const auto original = pads.getSiblingFile ("original.pads");
        ASSERT_TRUE (pads.copyFileTo (original));
        const auto session = sessionFilePath();
        // In the second round the first engine's shutdown has left a session file here.
        session.deleteFile();
        if (oldSession)
        {
            SessionData older;
            ASSERT_TRUE (saveSessionData (older, session.getFullPathName().toStdString()));
            const auto text = session.loadFileAsString();
            // Guards the replacement below: without this text nothing would be replaced, and the
            // file would still be a current one that loads.
            ASSERT_TRUE (text.contains ("<version>3</version>"));
            ASSERT_TRUE (session.replaceWithText (text.replaceFirstOccurrenceOf ("<version>3</version>", "<version>2</version>")));
        }

        makeEngine();
        expectUserPads();
        engine = nullptr;

        EXPECT_TRUE (sameBytes (pads, original));
        // Only the round with the old file has something to set aside, so the expected result is
        // oldSession itself.
        EXPECT_EQ (session.getSiblingFile (session.getFileName() + ".damaged").existsAsFile(), oldSession);
        session.getSiblingFile (session.getFileName() + ".damaged").deleteFile();
    }
}

TEST_F (MixoraEngineFiles, ATruncatedPadsFileIsKeptAsItWasAndCostsNoPadItsSound)
{
    const auto pads = writeUserPads();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (pads.loadFileAsData (bytes));
    // Shrinking the block keeps its first half, so the XML breaks off before its closing tags.
    bytes.setSize (bytes.getSize() / 2);
    ASSERT_TRUE (pads.replaceWithData (bytes.getData(), bytes.getSize()));
    // The copy is taken before the first start, because that start puts a new pads file at this
    // path.
    const auto cut = pads.getSiblingFile ("cut.pads");
    ASSERT_TRUE (pads.copyFileTo (cut));

    // The sounds the damaged file named, in the folders the built-in sounds would take.
    juce::Array<juce::File> sounds;
    for (int i = 1; i <= 8; ++i)
    {
        sounds.add (soundsFolder().getChildFile (juce::String (i) + "/Sound/mine.wav"));
        ASSERT_TRUE (sounds.getLast().getParentDirectory().createDirectory());
        ASSERT_TRUE (sounds.getLast().replaceWithText ("the user's sound " + juce::String (i)));
    }

    // Twice: the start after the damaged one finds the pads file that start wrote.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start == 0 ? "with the damaged file" : "the next start");
        makeEngine();
        EXPECT_FALSE (engine->getDefaultSoundsAssigner().busy.get()) << "no built-in sound goes on the pads";
        // The busy flag shows one instant only. Running the loop for a while lets a job that
        // starts late show itself in the pads' modes.
        testsupport::runMessageLoopFor (300);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (engine->getSmartPads().getPad (i).mode.get(), SmartPad::ModeType::none) << i;
        engine = nullptr;

        for (const auto& sound : sounds)
            EXPECT_TRUE (sound.existsAsFile()) << sound.getFullPathName();
        ASSERT_TRUE (aside (pads).existsAsFile());
        // Checked after both starts: the second must leave the file set aside by the first as it
        // was.
        EXPECT_TRUE (sameBytes (aside (pads), cut));
        SmartPadDataArray reread;
        EXPECT_TRUE (loadSmartPads (reread, pads.getFullPathName().toStdString())) << "the new pads file loads";
    }
}

TEST_F (MixoraEngineFiles, ASessionFileThatDoesNotLoadIsSetAsideWholeWhateverItsSize)
{
    const auto session = sessionFilePath();
    const auto original = session.getSiblingFile ("original");

    struct Case
    {
        const char* label;
        // Returns void because the ASSERT macros used in the lambdas leave the function with a
        // plain return.
        std::function<void()> write;
    };
    const Case cases[] = {
        { "an older version", [&] {
              SessionData older;
              ASSERT_TRUE (saveSessionData (older, session.getFullPathName().toStdString()));
              ASSERT_TRUE (session.replaceWithText (session.loadFileAsString().replaceFirstOccurrenceOf ("<version>3</version>",
                                                                                                       "<version>2</version>")));
          } },
        { "larger than any session file", [&] {
              ASSERT_TRUE (session.replaceWithText ("<?xml version=\"1.0\"?><cereal>"));
              // Extends the short header to 41,943,040 bytes; the added part reads as zeros.
              ASSERT_EQ (::truncate (session.getFullPathName().toRawUTF8(), 40 * 1024 * 1024), 0);   // sparse
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        session.getParentDirectory().createDirectory();
        c.write();
        ASSERT_TRUE (session.copyFileTo (original));
        // Removes the file set aside in the previous case, so the check below can only be met by
        // this start.
        aside (session).deleteFile();

        makeEngine();
        engine->getSession().addChannel (MixoraSession::virtualUid (8));   // a write of the session
        engine = nullptr;

        ASSERT_TRUE (aside (session).existsAsFile());
        EXPECT_TRUE (sameBytes (aside (session), original));
        SessionData written;
        EXPECT_TRUE (loadSessionData (written, session.getFullPathName().toStdString())) << "a new session file in its place";
    }
}

TEST_F (MixoraEngineFiles, ASessionFileThatCannotBeSetAsideIsNotWrittenThisRun)
{
    // Something that is no file of ours stands where the session file goes.
    const auto session = sessionFilePath();
    ASSERT_TRUE (session.createDirectory());
    ASSERT_TRUE (session.getChildFile ("keep").replaceWithText ("mine"));

    {
        // Declared before the engine starts and alive until after it is gone, so messages from the
        // start, both channel changes and the shutdown are all counted.
        LogCapture log;
        makeEngine();
        engine->getSession().addChannel (MixoraSession::virtualUid (8));
        engine->getSession().addChannel (MixoraSession::virtualUid (9));
        engine = nullptr;

        // Two channel changes and a shutdown each give a reason to write, yet the notice may
        // appear only once.
        EXPECT_EQ (log.count ("not written this run"), 1) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (log.count ("could not be written"), 0) << log.lines.joinIntoString ("\n");
    }
    EXPECT_TRUE (session.isDirectory());
    EXPECT_EQ (session.getChildFile ("keep").loadFileAsString(), "mine");
}

TEST_F (MixoraEngineFiles, PadEditsReachThePadsFileSoonWithoutAShutdown)
{
    writeUserPads();
    makeEngine();
    engine->getSmartPads().getPad (3).name.set ("Edited");
    engine->getSmartPads().getPad (9).soundPath.set ("/elsewhere/other.wav");

    // The engine stays alive throughout, so the edit must reach the disk without the shutdown's
    // write. The 20 seconds are only a limit; the wait ends once the name is there.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return padNamesOnDisk()[3] == "Edited"; }, 20000))
        << "a crash from here on keeps the edit";
    auto data = std::make_unique<SmartPadDataArray>();
    ASSERT_TRUE (loadSmartPads (*data, padsFilePath().getFullPathName().toStdString()));
    // Both edits were made before the message loop ran, so the file that holds the new name is
    // expected to hold this path too.
    EXPECT_EQ ((*data)[9].soundPath, "/elsewhere/other.wav");
}

TEST_F (MixoraEngineFiles, LocalEditsAreSavedBeforeAConsoleTakesThePads)
{
    // The entry's product id, 85, is the one the console below is plugged in with.
    testsupport::CatalogueScope catalogue { { { 85, {}, "Brozel", std::nullopt } } };
    writeUserPads();
    makeEngine();
    auto& pads = engine->getSmartPads();

    // What the file holds at the moment the pads stop being local.
    juce::StringArray onDiskAtSwitch;
    sigslot::scoped_connection watch = pads.sessionUid.before.connect ([&] (const BaseSessionInfo::UID& next) {
        // A valid next UID means a console is taking over. A change to an invalid one is ignored,
        // so it cannot overwrite the captured names.
        if (next.isValid())
            onDiskAtSwitch = padNamesOnDisk();
    });

    // The console is plugged in with no message loop run in between, so the edit has had no time
    // to be saved by waiting.
    pads.getPad (3).name.set ("Edited");
    testsupport::ScriptedHidDevice::Description console;
    console.vendorId = BuildSettings::makerVendorId;
    console.productId = 85;
    console.serialNumber = "SERIAL123";
    console.versionNumber = 0x0120;
    console.outputReportLength = 256;
    hidSystem.plug (console);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.sessionUid.get().isValid(); }, 10000));
    // An empty array would mean that the handler never ran or that the file did not load, so the
    // size is checked before a name is read.
    ASSERT_EQ (onDiskAtSwitch.size(), 64);
    EXPECT_EQ (onDiskAtSwitch[3], "Edited");
    // The handler is cut off before the shutdown, so no later change of the UID can reach it. The
    // pads reference dangles once the engine is gone.
    watch.disconnect();
    engine = nullptr;
}
