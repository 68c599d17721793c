/*
 * Saves a full set of pad records, checks the XML with outside tools and loads it back, and covers
 * how effect blocks in an older form are converted on loading. The fixture supplies a temporary
 * folder, a file path in it and the array that loads write into. The table test edits the saved
 * text once per row and compares the load with the saved pads after a matching change. The last
 * test saves the result of a conversion and loads it again, which shows that values are converted
 * once and not a second time.
 */
#include "ArchiveTestFiles.h"
#include "AudioTestFiles.h"

#include <session/SmartPadsFile.h>

#include <gtest/gtest.h>

#include <functional>

using testsupport::runTool;

namespace
{
const juce::File testDir (MIXORA_SESSION_TEST_DIR);

struct SmartPadsFileTest : ::testing::Test
{
    juce::TemporaryFile folder { "", juce::TemporaryFile::useHiddenFile };
    juce::File file;
    // Shared load target. A failed parse fills it with defaults, so the table test refills it
    // before each load.
    std::unique_ptr<SmartPadDataArray> loaded = std::make_unique<SmartPadDataArray>();

    SmartPadsFileTest()
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile ("Talmir Cohera.pads");
    }
    // Has to empty the folder before TemporaryFile's own destructor runs, as that one deletes
    // without recursing.
    ~SmartPadsFileTest() override { folder.getFile().deleteRecursively(); }

    std::string path() const { return file.getFullPathName().toStdString(); }
};

using Edit = std::function<void (juce::XmlElement&)>;

// The strings are captured by value, so an edit can be stored in the table and run after the
// arguments it was built from are gone.
Edit setTextAt (juce::String at, juce::String value)
{
    return [at, value] (juce::XmlElement& root) {
        auto* e = elementAt (root, at);
        ASSERT_NE (e, nullptr) << at;
        e->deleteAllChildElements();
        e->addTextElement (value);
    };
}

Edit removeAt (juce::String at)
{
    return [at] (juce::XmlElement& root) {
        auto* e = elementAt (root, at);
        ASSERT_NE (e, nullptr) << at;
        // The parent is found by cutting the path at its last slash: "value0/value63" is removed
        // from "value0".
        elementAt (root, at.upToLastOccurrenceOf ("/", false, false))->removeChildElement (e, true);
    };
}

// Runs a and then b on the same tree; nesting one call in another gives three edits in a row.
Edit both (Edit a, Edit b)
{
    return [a, b] (juce::XmlElement& root) { a (root); b (root); };
}
} // namespace

TEST_F (SmartPadsFileTest, SavedPadsHaveTheArchiveShapeAndReadBack)
{
    const auto pads = std::make_unique<SmartPadDataArray> (makeTestPads());
    ASSERT_TRUE (saveSmartPads (*pads, path()));

    // Each trailing argument gives an element path and the text expected there. 0.75 is exact in
    // binary, while 0.1f shows its nearest float, 0.10000000149011612. value63 is the last of the
    // 64 pads.
    const auto check = runTool ({ "/usr/bin/python3", testDir.getChildFile ("check_archive_keys.py").getFullPathName(),
                                  testDir.getChildFile ("fixtures/archive_keys.txt").getFullPathName(), "pads", file.getFullPathName(),
                                  "value0/value9/censorPath=/beep.wav", "value0/value3/fadeInSeconds=0.75",
                                  "value0/value0/fadeOutSeconds=0.10000000149011612", "value0/value1/replay=true",
                                  "value0/value0/replay=false", "value0/value63/reverb/version=1" });
    EXPECT_EQ (check.exitCode, 0) << check.output;
    EXPECT_EQ (runTool ({ "xmllint", "--noout", file.getFullPathName() }).exitCode, 0);

    ASSERT_TRUE (loadSmartPads (*loaded, path()));
    EXPECT_TRUE (*loaded == *pads);
}

TEST_F (SmartPadsFileTest, OlderEffectBlocksAreConvertedAndAnyErrorResetsEveryPad)
{
    const auto pads = std::make_unique<SmartPadDataArray> (makeTestPads());
    ASSERT_TRUE (saveSmartPads (*pads, path()));
    const auto text = file.loadFileAsString();

    struct Case
    {
        const char* label;
        Edit edit;
        bool loads;
        std::function<void (SmartPadDataArray&)> expect;   // turns the saved records into the loaded ones
    };
    // One error anywhere resets all the pads, not just the one it was found in.
    const auto defaults = [] (SmartPadDataArray& p) { p = {}; };
    // Blocks of version 0 or without a version hold cut-offs from 0 to 1, and the expected values
    // fit a squared curve: 20 + 480 × 0.5² = 140 and 1000 + 19000 × 0.5² = 5750. The ends of that
    // range give 500 Hz for a lowCut of 1 and 1000 Hz for a highCut of 0. With version 1 the same
    // 0.5 is already in Hz and stays. Fewer than 64 pads is an error; more are ignored.
    const Case cases[] = {
        { "reverb without version: normalised cut-offs",
          both (removeAt ("value0/value4/reverb/version"), both (setTextAt ("value0/value4/reverb/lowCut", "0.5"), setTextAt ("value0/value4/reverb/highCut", "0.5"))),
          true, [] (SmartPadDataArray& p) { p[4].reverb.lowCut = 140.0f; p[4].reverb.highCut = 5750.0f; } },
        { "reverb version 1 keeps 0.5 Hz",
          both (setTextAt ("value0/value4/reverb/lowCut", "0.5"), setTextAt ("value0/value4/reverb/highCut", "0.5")),
          true, [] (SmartPadDataArray& p) { p[4].reverb.lowCut = 0.5f; p[4].reverb.highCut = 0.5f; } },
        { "echo version 0: lowCut 1 is 500 Hz, highCut 0 is 1000 Hz",
          both (setTextAt ("value0/value5/echo/version", "0"), both (setTextAt ("value0/value5/echo/lowCut", "1"), setTextAt ("value0/value5/echo/highCut", "0"))),
          true, [] (SmartPadDataArray& p) { p[5].echo.lowCut = 500.0f; p[5].echo.highCut = 1000.0f; } },
        { "pitch shift without version keeps its semitones", removeAt ("value0/value6/pitchShift/version"), true, [] (SmartPadDataArray&) {} },
        { "version 7 blocks are taken as they stand and come back as 1", setTextAt ("value0/value7/echo/version", "7"), true, [] (SmartPadDataArray&) {} },
        { "63 pads", removeAt ("value0/value63"), false, defaults },
        { "no fxInput4", removeAt ("value0/value30/fxInput4"), false, defaults },
        { "no on in a block", removeAt ("value0/value30/robot/on"), false, defaults },
        { "a number that does not parse", setTextAt ("value0/value2/mixerAction", "x"), false, defaults },
        { "values out of the pads' ranges are kept", setTextAt ("value0/value2/fadeInSeconds", "-1e30"), true,
          [] (SmartPadDataArray& p) { p[2].fadeInSeconds = -1e30f; } },
        { "extra pads are ignored", [] (juce::XmlElement& root) { root.getChildElement (0)->createNewChildElement ("value64"); }, true,
          [] (SmartPadDataArray&) {} },
        { "no pad list", [] (juce::XmlElement& root) { root.deleteAllChildElements(); }, false, defaults },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each row starts from the text as first saved, so edits do not pile up from row to row.
        ASSERT_TRUE (file.replaceWithText (editXml (text, c.edit)));
        *loaded = *pads;
        (*loaded)[0].name = "changed by the caller";
        EXPECT_EQ (loadSmartPads (*loaded, path()), c.loads);

        auto expected = std::make_unique<SmartPadDataArray> (*pads);
        c.expect (*expected);
        EXPECT_TRUE (*loaded == *expected);
        // Holds for rows that fail too, since default records also carry version 1.
        for (const auto& pad : *loaded)
            EXPECT_TRUE (pad.reverb.version == 1 && pad.echo.version == 1 && pad.pitchShift.version == 1 && pad.distortion.version == 1
                         && pad.robot.version == 1 && pad.voiceDisguise.version == 1);
    }

    const auto absent = folder.getFile().getChildFile ("absent.pads").getFullPathName().toStdString();
    *loaded = *pads;
    EXPECT_FALSE (loadSmartPads (*loaded, absent));
    EXPECT_TRUE (*loaded == *pads) << "a missing file leaves the records as they were";
}

TEST_F (SmartPadsFileTest, SavingWhatALoadConvertedWritesTheCurrentForm)
{
    const auto pads = std::make_unique<SmartPadDataArray> (makeTestPads());
    for (auto& pad : *pads)
    {
        // The leading 0 is the version, which marks the two 0.5 cut-offs as normalised rather than
        // Hz.
        pad.reverb = { 0, true, 0.3f, 0.5f, 0.5f, 1.0f };
        pad.echo.version = 0;
        pad.echo.lowCut = 1.0f;
        pad.echo.highCut = 0.0f;
        // Only the version is old here; the later check expects the file to hold 1 for it.
        pad.robot.version = 0;
    }
    ASSERT_TRUE (saveSmartPads (*pads, path()));
    ASSERT_TRUE (loadSmartPads (*loaded, path()));
    // This save writes the loaded array, so the file now holds what the conversion made of the old
    // blocks.
    ASSERT_TRUE (saveSmartPads (*loaded, path()));

    const auto check = runTool ({ "/usr/bin/python3", testDir.getChildFile ("check_archive_keys.py").getFullPathName(),
                                  testDir.getChildFile ("fixtures/archive_keys.txt").getFullPathName(), "pads", file.getFullPathName(),
                                  "value0/value0/reverb/version=1", "value0/value0/reverb/lowCut=140", "value0/value0/reverb/highCut=5750",
                                  "value0/value63/echo/version=1", "value0/value63/echo/lowCut=500", "value0/value63/echo/highCut=1000",
                                  "value0/value10/robot/version=1", "value0/value10/reverb/mix=0.30000001192092896" });
    EXPECT_EQ (check.exitCode, 0) << check.output;

    // If the version had stayed 0, this load would take 140 for a normalised value and convert it
    // again, to 20 + 480 × 140² = 9408020.
    auto again = std::make_unique<SmartPadDataArray>();
    ASSERT_TRUE (loadSmartPads (*again, path()));
    EXPECT_TRUE (*again == *loaded) << "the converted form loads as it stands";
}
