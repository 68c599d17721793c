#include <app/shell/Localisation.h>
#include <engine/backend/MixoraEngine.h>
#include <session/MixoraSmartPads.h>
#include <session/ProductFolders.h>
#include <session/SessionFile.h>
#include <session/SmartPadsFile.h>

#include <support/FakeAudioSystem.h>
#include <support/ScriptedHidSystem.h>
#include <support/TemporaryHome.h>

#include <support/ToolResult.h>

#include <gtest/gtest.h>

// The session and pads files across a start and a shutdown of the engine, on fake cards in a home of
// its own: what is written, and that no start loses the user's files.
namespace
{
bool sameBytes (const juce::File& a, const juce::File& b)
{
    return testsupport::runTool ({ "cmp", "-s", a.getFullPathName(), b.getFullPathName() }).exitCode == 0;
}

class MixoraEngineFiles : public testing::Test
{
protected:
    MixoraEngineFiles() { loadLocalisation ("en"); }

    ~MixoraEngineFiles() override
    {
        engine = nullptr;
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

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
        pads.toData (data);
        for (size_t i = 0; i < data.size(); ++i)
        {
            data[i].name = "Pad " + std::to_string (i);
            data[i].soundPath = soundsFolder().getChildFile (juce::String (i + 1) + "/take.wav").getFullPathName().toStdString();
            data[i].colour = 0xFF000000u + static_cast<std::uint32_t> (i);
        }
        const auto file = padsFilePath();
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (saveSmartPads (data, file.getFullPathName().toStdString()));
        return file;
    }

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
    engine->getSession().virtualChannels[2].mixes[3].outputLevelDB = -21.5f;   // saved with the next write
    engine = nullptr;

    const auto session = sessionFilePath(), pads = padsFilePath();
    ASSERT_TRUE (session.existsAsFile());
    ASSERT_TRUE (pads.existsAsFile());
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
        session.deleteFile();
        if (oldSession)
        {
            SessionData older;
            ASSERT_TRUE (saveSessionData (older, session.getFullPathName().toStdString()));
            const auto text = session.loadFileAsString();
            ASSERT_TRUE (text.contains ("<version>3</version>"));
            ASSERT_TRUE (session.replaceWithText (text.replaceFirstOccurrenceOf ("<version>3</version>", "<version>2</version>")));
        }

        makeEngine();
        expectUserPads();
        engine = nullptr;

        EXPECT_TRUE (sameBytes (pads, original));
        EXPECT_EQ (session.getSiblingFile (session.getFileName() + ".damaged").existsAsFile(), oldSession);
        session.getSiblingFile (session.getFileName() + ".damaged").deleteFile();
    }
}

TEST_F (MixoraEngineFiles, ATruncatedPadsFileIsKeptAsItWasBesideTheNewOne)
{
    const auto pads = writeUserPads();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (pads.loadFileAsData (bytes));
    bytes.setSize (bytes.getSize() / 2);
    ASSERT_TRUE (pads.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto cut = pads.getSiblingFile ("cut.pads");
    ASSERT_TRUE (pads.copyFileTo (cut));

    makeEngine();
    engine = nullptr;

    const auto damaged = pads.getSiblingFile (pads.getFileName() + ".damaged");
    ASSERT_TRUE (damaged.existsAsFile());
    EXPECT_TRUE (sameBytes (damaged, cut));
    SmartPadDataArray reread;
    EXPECT_TRUE (loadSmartPads (reread, pads.getFullPathName().toStdString())) << "the new pads file loads";
}
