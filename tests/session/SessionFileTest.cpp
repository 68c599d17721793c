/*
 * Saves a filled session record, checks the XML with outside tools and loads it back, then alters
 * the saved text in one way per table row and checks what the loader makes of it. The fixture
 * gives each test its own temporary folder and one file path in it, and both tests save there
 * before anything else. A row pairs an edit of the XML tree with a change to the saved record that
 * yields the expected result, so the two have to be kept in step. The first test needs python3 and
 * xmllint on the machine.
 */
#include "ArchiveTestFiles.h"
#include "AudioTestFiles.h"

#include <session/SessionFile.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using testsupport::runTool;

namespace
{
const juce::File testDir (MIXORA_SESSION_TEST_DIR);

struct SessionFileTest : ::testing::Test
{
    // TemporaryFile only picks an unused path here; the fixture's constructor makes a directory at
    // it.
    juce::TemporaryFile folder { "", juce::TemporaryFile::useHiddenFile };
    juce::File file;

    SessionFileTest()
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile ("Talmir Cohera.zsn");
    }
    // The body runs before the members are destroyed, so the folder is already gone when
    // TemporaryFile tries a plain delete, which would fail on a directory that still holds files.
    ~SessionFileTest() override { folder.getFile().deleteRecursively(); }

    std::string path() const { return file.getFullPathName().toStdString(); }
};

/** Every element with named children (records, not lists) in reverse order, with an element nobody
    asks for added. */
void shuffleRecords (juce::XmlElement& e)
{
    juce::Array<juce::XmlElement*> children;
    // Stays true while no child is named value...; list items are named value0, value1 and so on,
    // and their order carries meaning, so a list keeps its order.
    bool record = true;
    for (auto* c : e.getChildIterator())
    {
        if (c->isTextElement())
            continue;
        children.add (c);
        record = record && ! c->getTagName().matchesWildcard ("value*", false);
    }
    // Recursing before the list check lets records that sit inside a list be shuffled too.
    for (auto* c : children)
        shuffleRecords (*c);
    if (children.isEmpty() || ! record)
        return;
    // Passing false detaches the children without deleting them; the pointers stay usable and the
    // element takes ownership again as they are added back.
    for (auto* c : children)
        e.removeChildElement (c, false);
    for (int i = children.size(); --i >= 0;)
        e.addChildElement (children[i]);
    e.createNewChildElement ("unknownKey")->addTextElement ("7");
}
} // namespace

TEST_F (SessionFileTest, SavedSessionHasTheArchiveShapeAndReadsBackWhole)
{
    const auto data = makeTestSession();
    ASSERT_TRUE (saveSessionData (data, path()));

    // The trailing arguments pair an element path with the text expected there.
    // 0.10000000149011612 is the float 0.1f written out as a double, so the exact comparison with
    // 0.1f after loading can hold. The name " lead" starts with a blank, which is why its
    // xml:space attribute is checked as well. 2147483648 is one more than a signed 32-bit integer
    // can hold.
    const auto check = runTool ({ "/usr/bin/python3", testDir.getChildFile ("check_archive_keys.py").getFullPathName(),
                                  testDir.getChildFile ("fixtures/archive_keys.txt").getFullPathName(), "session", file.getFullPathName(),
                                  "value0/version=3",
                                  "value0/audioDevices/value0/inputLevelDB=-12",
                                  "value0/audioDevices/value1/inputLevelDB=0.10000000149011612",
                                  "value0/audioDevices/value2/name= lead",
                                  "value0/audioDevices/value2/name@xml:space=preserve",
                                  "value0/audioDevices/value3/hpf=3",
                                  "value0/audioDevices/value6/numDeviceChannels=7",
                                  "value0/audioDevices/value5/nonTalmirDeviceName=Other & <Card>",
                                  "value0/audioDevices/value0/uid/sessionUID/uid.commsUID=100",
                                  "value0/audioDevices/value0/compressor/params.enabled=true",
                                  "value0/virtualDevices/value5/mixes/value8/link=false",
                                  "value0/cachedDevices/value0/key/sessionUID/uid.commsUID=-5",
                                  "value0/cachedDevices/value2/key/inputChannelBitmap=2147483648" });
    EXPECT_EQ (check.exitCode, 0) << check.output;
    EXPECT_EQ (runTool ({ "xmllint", "--noout", file.getFullPathName() }).exitCode, 0);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));

    SessionData loaded;
    // A value already in the target must give way to the stored one, or the comparison of whole
    // records fails.
    loaded.numTotalRecordings = 1;
    ASSERT_TRUE (loadSessionData (loaded, path()));
    EXPECT_EQ (loaded, data);
    EXPECT_EQ (loaded.audioDevices[2].name, " lead");
    EXPECT_EQ (loaded.audioDevices[1].inputLevelDB, 0.1f);
}

TEST_F (SessionFileTest, LoadToleratesOnlyItsThreeGaps)
{
    const auto saved = makeTestSession();
    ASSERT_TRUE (saveSessionData (saved, path()));
    const auto text = file.loadFileAsString();

    using Edit = std::function<void (juce::XmlElement&)>;
    // Builds an edit that deletes one element through its parent: for "value0/cachedDevices" the
    // parent path is "value0". A failed ASSERT leaves only the inner lambda, so a mistyped path is
    // reported and the row then runs on unedited XML.
    const auto remove = [] (const char* at) -> Edit {
        return [at] (juce::XmlElement& root) {
            const juce::String p (at);
            auto* child = elementAt (root, p);
            ASSERT_NE (child, nullptr) << at;
            elementAt (root, p.upToLastOccurrenceOf ("/", false, false))->removeChildElement (child, true);
        };
    };
    const auto setText = [] (const char* at, const char* value) -> Edit {
        return [at, value] (juce::XmlElement& root) {
            auto* e = elementAt (root, at);
            ASSERT_NE (e, nullptr) << at;
            // The old text is itself a child element, so it has to go first or the new text would
            // be added after it.
            e->deleteAllChildElements();
            e->addTextElement (value);
        };
    };

    struct Case
    {
        const char* label;
        Edit edit;
        // The expected return value; it also decides whether a ".damaged" copy must exist
        // afterwards.
        bool loads;
        std::function<void (SessionData&)> expect;   // turns the saved record into the loaded one
    };
    // Rows that fail expect a default record, not the caller's old contents. A channel without a
    // version loads as version 0 with eight mixes, so its ninth mix is reset even when the file
    // holds one, while a version 2 channel with only eight is an error. A cached entry that breaks
    // off is dropped, the entries before it stay and the load still succeeds.
    const Case cases[] = {
        { "root version 2", setText ("value0/version", "2"), false, [] (SessionData& d) { d = {}; } },
        { "channel without version reads eight mixes", remove ("value0/audioDevices/value0/version"), true,
          [] (SessionData& d) { d.audioDevices[0].version = 0; d.audioDevices[0].mixes[8] = {}; } },
        { "old channel with eight mixes", [&] (juce::XmlElement& root) {
              remove ("value0/virtualDevices/value1/version") (root);
              remove ("value0/virtualDevices/value1/mixes/value8") (root);
          }, true, [] (SessionData& d) { d.virtualDevices[1].version = 0; d.virtualDevices[1].mixes[8] = {}; } },
        { "eight mixes on a version 2 channel", remove ("value0/sounds/mixes/value8"), false, [] (SessionData& d) { d = {}; } },
        { "no gainAssist gives 2", remove ("value0/audioDevices/value4/gainAssist"), true,
          [] (SessionData& d) { d.audioDevices[4].gainAssist = 2; } },
        { "no cachedDevices gives an empty map", remove ("value0/cachedDevices"), true, [] (SessionData& d) { d.cachedDevices.clear(); } },
        { "third cached entry cut short keeps two", remove ("value0/cachedDevices/value2/value/dunmorOn"), true,
          [] (SessionData& d) { d.cachedDevices.erase (std::prev (d.cachedDevices.end())); } },
        { "shuffled keys and unknown elements", [] (juce::XmlElement& root) { shuffleRecords (root); }, true, [] (SessionData&) {} },
        { "a number that does not parse", setText ("value0/audioDevices/value3/position", "left"), false, [] (SessionData& d) { d = {}; } },
        { "a number out of range", setText ("value0/numTotalRecordings", "99999999999999999999999"), false, [] (SessionData& d) { d = {}; } },
        { "a required key missing", remove ("value0/virtualDevices/value2/solo"), false, [] (SessionData& d) { d = {}; } },
        { "a required key missing in a processing block", remove ("value0/audioDevices/value6/dunmor/params.enabled"), false,
          [] (SessionData& d) { d = {}; } },
        { "other text than true reads false", setText ("value0/headphoneMute", "yes"), true, [] (SessionData& d) { d.headphoneMute = false; } },
        { "no session element", [] (juce::XmlElement& root) { root.deleteAllChildElements(); }, false, [] (SessionData& d) { d = {}; } },
        { "another root", [] (juce::XmlElement& root) { root.setTagName ("session"); }, false, [] (SessionData& d) { d = {}; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto edited = editXml (text, c.edit);
        ASSERT_TRUE (file.replaceWithText (edited));
        // A copy left by an earlier failing row would otherwise make a row that loads look as if
        // it had failed.
        file.getSiblingFile (file.getFileName() + ".damaged").deleteFile();

        auto loaded = saved;
        // Without this mark, a load that never wrote to the target would still pass in rows such
        // as the shuffled one, where the expected record is the saved one itself.
        loaded.numTotalRecordings = 7;
        EXPECT_EQ (loadSessionData (loaded, path()), c.loads);

        auto expected = saved;
        c.expect (expected);
        EXPECT_TRUE (loaded == expected);

        // A file that fails is kept beside the file, byte for byte.
        const auto damaged = file.getSiblingFile (file.getFileName() + ".damaged");
        EXPECT_EQ (damaged.existsAsFile(), ! c.loads);
        if (! c.loads)
        {
            EXPECT_EQ (damaged.loadFileAsString(), edited);
        }
    }

    // A file that is absent differs from one that cannot be read: the load returns false but
    // leaves the caller's record as it was.
    SessionData untouched = saved;
    EXPECT_FALSE (loadSessionData (untouched, folder.getFile().getChildFile ("absent.zsn").getFullPathName().toStdString()));
    EXPECT_EQ (untouched, saved);
    EXPECT_FALSE (loadSessionData (untouched, "relative.zsn"));
    EXPECT_EQ (untouched, saved);
}
