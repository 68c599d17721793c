/*
 * Saves a recording's metadata as XML and loads it back, checking the written keys, the restored
 * values and the handling of damaged or missing files. The fixture gives each test its own folder,
 * with the path of Meta.xml prepared but no file written. The damage cases start from one
 * correctly saved text and edit a single key at a time.
 */
#include "ArchiveTestFiles.h"
#include "AudioTestFiles.h"

#include <session/RecordingMetaFile.h>

#include <gtest/gtest.h>

using testsupport::runTool;

namespace
{
const juce::File testDir (MIXORA_SESSION_TEST_DIR);

struct RecordingMetaFileTest : ::testing::Test
{
    // This merely reserves an unused path. The constructor turns it into a folder.
    juce::TemporaryFile folder { "", juce::TemporaryFile::useHiddenFile };
    juce::File file;

    RecordingMetaFileTest()
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile ("Meta.xml");
    }
    // The folder is removed with its contents here, before the TemporaryFile member is destroyed,
    // because that member's own deletion cannot remove a folder that still has files in it.
    ~RecordingMetaFileTest() override { folder.getFile().deleteRecursively(); }
};
} // namespace

TEST_F (RecordingMetaFileTest, EntryKeysInOrderAndTextsRoundTrip)
{
    const auto item = makeTestRecording();
    ASSERT_TRUE (saveRecordingMeta (item, file.getFullPathName()));

    // The values probe number ranges: the uid exceeds a signed 32-bit integer, the colour is
    // 0xffff0000 written as an unsigned decimal, and the creation time needs more than 32 bits.
    const auto check = runTool ({ "/usr/bin/python3", testDir.getChildFile ("check_archive_keys.py").getFullPathName(),
                                  testDir.getChildFile ("fixtures/archive_keys.txt").getFullPathName(), "meta", file.getFullPathName(),
                                  "value0/version=0", "value0/uid=4000000000", "value0/colour=4294901760",
                                  "value0/name@xml:space=preserve", "value0/duration=3601.25", "value0/multichannel=true",
                                  "value0/creation=1766000000123" });
    EXPECT_EQ (check.exitCode, 0) << check.output;
    EXPECT_EQ (runTool ({ "xmllint", "--noout", file.getFullPathName() }).exitCode, 0);

    PodcastsContent::Item loaded;
    ASSERT_TRUE (loadRecordingMeta (loaded, file.getFullPathName()));
    EXPECT_TRUE (loaded == item);
    EXPECT_EQ (loaded.name, juce::String::fromUTF8 ("Épisode 12 ")) << "non-ASCII text and the trailing space";
}

TEST_F (RecordingMetaFileTest, EveryKeyIsRequiredAndTheVersionIsIgnored)
{
    ASSERT_TRUE (saveRecordingMeta (makeTestRecording(), file.getFullPathName()));
    const auto text = file.loadFileAsString();

    struct Case
    {
        const char* label;
        const char* key;
        const char* value;   // null: the key is removed
        bool loads;
    };
    const Case cases[] = {
        { "no creation", "creation", nullptr, false },
        { "no name", "name", nullptr, false },
        { "no version", "version", nullptr, false },
        { "version 5", "version", "5", true },
        { "a colour that does not parse", "colour", "red", false },
        { "a duration that does not parse", "duration", "long", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case edits the text saved at the start, so changes do not add up from one case to
        // the next.
        ASSERT_TRUE (file.replaceWithText (editXml (text, [&] (juce::XmlElement& root) {
            auto* entry = root.getChildElement (0);
            auto* e = entry->getChildByName (c.key);
            if (c.value == nullptr)
                entry->removeChildElement (e, true);
            else
            {
                // JUCE keeps text as a child element, so the old value has to go first or the new
                // one would be appended to it.
                e->deleteAllChildElements();
                e->addTextElement (c.value);
            }
        })));

        // Starting from a filled item shows that a failed load resets it to the default instead of
        // leaving the old values.
        PodcastsContent::Item loaded = makeTestRecording();
        EXPECT_EQ (loadRecordingMeta (loaded, file.getFullPathName()), c.loads);
        EXPECT_TRUE (loaded == (c.loads ? makeTestRecording() : PodcastsContent::Item()));
        EXPECT_EQ (file.getSiblingFile ("Meta.xml.damaged").existsAsFile(), ! c.loads);
        // A failed load leaves this file behind. It is removed so that the next case's check sees
        // its own result.
        file.getSiblingFile ("Meta.xml.damaged").deleteFile();
    }

    PodcastsContent::Item missing = makeTestRecording();
    EXPECT_FALSE (loadRecordingMeta (missing, folder.getFile().getChildFile ("none/Meta.xml").getFullPathName()));
    EXPECT_TRUE (missing == PodcastsContent::Item());
}
