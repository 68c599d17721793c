/*
 * Checks the list of recorded takes against real folders in a temporary home, and the trash that
 * deleted takes go to. A test builds take folders, creates the content object and waits for its
 * scan, which lists the takes and writes their Meta.xml files; renames and deletions are then
 * judged by what is on disk. Some folders are built by hand with stored paths or links that lead
 * elsewhere, to show that a deletion stays within the recordings folder. The trash is also tested
 * alone, for names, path encoding and failed moves.
 */
#include "AudioTestFiles.h"

#include <platform/trash/FreedesktopTrash.h>
#include <session/PodcastsContent.h>
#include <session/RecordingMetaFile.h>
#include <support/MessageLoop.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
class PodcastsContentTest : public ::testing::Test
{
protected:
    PodcastsContentTest()
    {
        formats.registerBasicFormats();
        thread.startThread();
        recordings.createDirectory();
    }

    ~PodcastsContentTest() override { thread.stopThread (10000); }

    juce::File stereoMix (const juce::File& take) const { return take.getChildFile (getStereoMixRecordingName() + ".wav"); }

    // The count includes the stereo mix, so 3 tracks give the mix plus Track1 and Track2, and the
    // default gives the mix alone.
    juce::File makeTake (const juce::String& name, double seconds, int tracks = 1)
    {
        auto take = recordings.getChildFile (name);
        take.createDirectory();
        juce::AudioBuffer<float> silence (2, (int) (seconds * 48000));
        silence.clear();
        writeWav (stereoMix (take), silence, 48000, 16);
        for (int t = 1; t < tracks; ++t)
            writeWav (take.getChildFile ("Track" + juce::String (t) + ".wav"), silence, 48000, 16);
        return take;
    }

    /** Waits for the folder scan to end and its rebuild to reach the model. */
    void scan (PodcastsContent& content)
    {
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return content.isScanIdle(); }, 30000));
        runMessageLoopFor (50);
    }

    TemporaryHome home;
    juce::File recordings { home.getHome().getChildFile ("Recordings") };
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread { "Mixora background" };
    LocalProperty<std::uint32_t> totalRecordings { 13 };
    FreedesktopTrash trash;
};

// Gives the tests a reader of their output that is independent of the application. The arguments
// reach the script as sys.argv from index 1, and a script that raises an error fails the test
// through its exit code.
juce::String python (const juce::String& script, const juce::StringArray& args = {})
{
    juce::StringArray command { "/usr/bin/python3", "-c", script };
    command.addArray (args);
    const auto result = runTool (command);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return result.output.trim();
}
} // namespace

TEST_F (PodcastsContentTest, NewTakesGetNumbersColoursAndAMetaFile)
{
    const auto first = makeTake ("2024-05-06", 10.0);
    makeTake ("2024-05-06-01", 2.0, 3);
    // A take whose entry names an MP3 mix is not listed.
    const auto mp3 = recordings.getChildFile ("mp3");
    mp3.createDirectory();
    PodcastsContent::Item mp3Item;
    mp3Item.path = mp3.getChildFile ("mix.mp3").getFullPathName();
    ASSERT_TRUE (saveRecordingMeta (mp3Item, mp3.getChildFile ("Meta.xml").getFullPathName()));
    // A folder with neither a mix nor an entry must not be listed either.
    recordings.getChildFile ("empty").createDirectory();

    PodcastsContent content (recordings.getFullPathName(), thread, formats, totalRecordings, trash);
    scan (content);

    ASSERT_EQ (content.getNumRecordings(), 2);
    // Looked up by number, because two takes made this close together have no dependable order in
    // the list.
    std::map<juce::uint32, PodcastsContent::Item> byUid;
    for (int i = 0; i < 2; ++i)
        byUid[content.getRecording (i).uid] = content.getRecording (i);

    // Checked first, since the map's [] would otherwise add a default entry for a missing number.
    // Numbering starts at the counter's value, so the takes become 13 and 14, each with its own
    // colour.
    ASSERT_EQ (byUid.count (13), 1u);
    EXPECT_EQ (byUid[13].colour, 0xFFFF7A00u);
    EXPECT_FLOAT_EQ (byUid[13].duration, 10.0f);
    EXPECT_FALSE (byUid[13].multichannel);
    EXPECT_EQ (byUid[13].path, stereoMix (first).getFullPathName());
    EXPECT_EQ (byUid[14].colour, 0xFFFFB800u);
    EXPECT_TRUE (byUid[14].multichannel);
    // Still 13, although number 14 has been given out.
    EXPECT_EQ (totalRecordings.get(), 13u) << "the session's counter is only read";
    EXPECT_GE (content.getRecording (0).creation, content.getRecording (1).creation) << "newest first";
    // The index of take 14 depends on the order, so it is worked out here; the three files are the
    // mix and two tracks.
    EXPECT_EQ (content.getRecordingFiles (content.getRecording (0).uid == 14 ? 0 : 1).size(), 3);
    // An index past the end yields a default entry with number 0.
    EXPECT_EQ (content.getRecording (5).uid, 0u);

    const auto meta = first.getChildFile ("Meta.xml");
    // An outside parser confirms that the file is well-formed XML.
    EXPECT_EQ (runTool ({ "xmllint", "--noout", meta.getFullPathName() }).exitCode, 0);
    PodcastsContent::Item loaded;
    ASSERT_TRUE (loadRecordingMeta (loaded, meta.getFullPathName()));
    EXPECT_EQ (loaded.uid, 13u);
    EXPECT_EQ (loaded.colour, 0xFFFF7A00u);

    // A damaged file loads as the default entry and is rebuilt by the next scan.
    meta.replaceWithText ("<cereal><value0><uid>1</uid></value0></cereal>");
    // The text is valid XML but lacks the other fields. The entry ends up with neither the 1 from
    // the file nor the 13 it held before.
    EXPECT_FALSE (loadRecordingMeta (loaded, meta.getFullPathName()));
    EXPECT_EQ (loaded.uid, 0u);
}

TEST_F (PodcastsContentTest, RenamingRewritesOneFileAndDeletingTrashesOnlyATakeFolder)
{
    for (const auto* name : { "a", "b", "c" })
        makeTake (name, 1.0);
    // An entry whose stored path points outside its own folder.
    const auto elsewhere = home.getHome().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    elsewhere.getChildFile ("keep.txt").replaceWithText ("keep");
    const auto foreign = recordings.getChildFile ("d");
    foreign.createDirectory();
    PodcastsContent::Item item;
    item.uid = 99;
    item.path = elsewhere.getChildFile ("StereoMix.wav").getFullPathName();
    // A very early creation time places this entry after the takes just made, as the list runs
    // newest first.
    item.creation = 1;
    ASSERT_TRUE (saveRecordingMeta (item, foreign.getChildFile ("Meta.xml").getFullPathName()));
    // A take folder that is a link to a folder outside the recordings folder.
    const auto outside = home.getHome().getChildFile ("outside");
    outside.createDirectory();
    PodcastsContent::Item linked;
    linked.path = outside.getChildFile ("x.wav").getFullPathName();
    ASSERT_TRUE (saveRecordingMeta (linked, outside.getChildFile ("Meta.xml").getFullPathName()));
    ASSERT_TRUE (outside.createSymbolicLink (recordings.getChildFile ("link"), false));

    PodcastsContent content (recordings.getFullPathName(), thread, formats, totalRecordings, trash);
    scan (content);
    // Both hand-made entries are listed next to a, b and c; being listed does not yet mean that
    // they may be deleted.
    ASSERT_EQ (content.getNumRecordings(), 5);

    std::vector<int> changes;
    content.itemChanged.connect ([&] (int i) { changes.push_back (i); });
    const juce::StringArray takes { "a", "b", "c", "d", "link" };
    auto metaTexts = [&] {
        juce::StringArray texts;
        for (const auto& t : takes)
            texts.add (recordings.getChildFile (t).getChildFile ("Meta.xml").loadFileAsString());
        return texts;
    };
    // Taken after the scan, which is what writes the files of a, b and c.
    const auto before = metaTexts();

    content.renameRecording (2, "Episode 2 ");
    // One notification, carrying the index of the renamed entry.
    EXPECT_EQ (changes, std::vector<int> { 2 });
    EXPECT_EQ (content.getRecording (2).name, "Episode 2 ");

    // Comparing the texts finds the changed folder without assuming which take sits at index 2,
    // and shows that the other four were not rewritten.
    const auto after = metaTexts();
    juce::StringArray rewritten;
    for (int i = 0; i < takes.size(); ++i)
        if (before[i] != after[i])
            rewritten.add (takes[i]);
    ASSERT_EQ (rewritten.size(), 1);
    PodcastsContent::Item reread;
    ASSERT_TRUE (loadRecordingMeta (reread, recordings.getChildFile (rewritten[0]).getChildFile ("Meta.xml").getFullPathName()));
    EXPECT_EQ (reread.name, "Episode 2 ") << "a trailing space survives";
    EXPECT_EQ (reread.uid, content.getRecording (2).uid);

    // The foreign entry: its own folder goes, the folder its path names stays.
    int foreignIndex = -1, linkIndex = -1;
    // Found by content, as list indexes say nothing about folder names.
    for (int i = 0; i < content.getNumRecordings(); ++i)
    {
        if (content.getRecording (i).uid == 99)
            foreignIndex = i;
        if (content.getRecording (i).path == linked.path)
            linkIndex = i;
    }
    ASSERT_GE (foreignIndex, 0);
    ASSERT_GE (linkIndex, 0);

    content.selectedIndex.set (foreignIndex);
    EXPECT_FALSE (content.deleteRecording (linkIndex)) << "a take folder that leads out of the recordings folder";
    EXPECT_TRUE (outside.isDirectory());
    // The selection is cleared even though the deletion was refused and another entry was
    // selected.
    EXPECT_EQ (content.selectedIndex.get(), -1);
    scan (content);

    // The list may have been rebuilt in the meantime, so the index is looked up again before it is
    // used.
    for (int i = 0; i < content.getNumRecordings(); ++i)
        if (content.getRecording (i).uid == 99)
            foreignIndex = i;
    ASSERT_TRUE (content.deleteRecording (foreignIndex));
    EXPECT_FALSE (foreign.exists());
    EXPECT_TRUE (elsewhere.getChildFile ("keep.txt").existsAsFile());
    scan (content);
    // Five less the one deleted: the refused link is still listed.
    EXPECT_EQ (content.getNumRecordings(), 4);

    const auto trashFolder = FreedesktopTrash::userTrashFolder();
    EXPECT_TRUE (trashFolder.getChildFile ("files/d/Meta.xml").existsAsFile());
    // Interpolation is off because the percent signs of an encoded path would otherwise be taken
    // for the parser's own syntax. Reading DeletionDate raises an error if the key is missing,
    // which fails the test.
    const auto named = python ("import configparser, sys, urllib.parse\n"
                               "c = configparser.ConfigParser(interpolation=None)\n"
                               "c.read(sys.argv[1])\n"
                               "print(urllib.parse.unquote(c['Trash Info']['Path']))\n"
                               "print(c['Trash Info']['DeletionDate'])",
                               { trashFolder.getChildFile ("info/d.trashinfo").getFullPathName() });
    // The line break after the path makes this a match of the whole path and not just of its
    // beginning.
    EXPECT_TRUE (named.startsWith (foreign.getFullPathName() + "\n")) << named;
}

TEST (FreedesktopTrash, FreeNamesEncodedPathsAndRealResults)
{
    TemporaryFolder folder;
    FreedesktopTrash trash (folder.file ("Trash"));

    // Both rounds use the same name, one with a space and a percent sign; the contents "0" and "1"
    // tell the two items apart afterwards.
    for (int i = 0; i < 2; ++i)
    {
        auto take = folder.file ("take 100%");
        take.createDirectory();
        take.getChildFile ("x").replaceWithText (juce::String (i));
        ASSERT_TRUE (trash.moveToTrash (take));
        EXPECT_FALSE (take.exists());
    }

    EXPECT_EQ (folder.file ("Trash/files/take 100%/x").loadFileAsString(), "0");
    EXPECT_EQ (folder.file ("Trash/files/take 100%.2/x").loadFileAsString(), "1") << "a free name on collision";
    // The info file takes the new name with .2, but its Path keeps the original location, so the
    // item can be put back where it was.
    EXPECT_TRUE (folder.file ("Trash/info/take 100%.2.trashinfo").loadFileAsString().contains (
        "Path=" + FreedesktopTrash::encodePath (folder.file ("take 100%").getFullPathName()) + "\n"));
    // Slashes stay, while the space, the percent sign and the two UTF-8 bytes of the accented
    // letter are encoded. Case is ignored because hex digits may be written either way.
    EXPECT_TRUE (FreedesktopTrash::encodePath (juce::String (juce::CharPointer_UTF8 ("/a b/%\xc3\xa9"))).equalsIgnoreCase ("/a%20b/%25%C3%A9"));

    EXPECT_FALSE (trash.moveToTrash (folder.file ("missing")));

    // Another file system: /dev/shm is a tmpfs of its own; the item stays and no info is left.
    const auto shm = juce::File ("/dev/shm").getNonexistentChildFile ("mixora-trash-test", "", false);
    // Skipped where /dev/shm cannot be written. A plain rename cannot cross file systems, so the
    // move has to report failure.
    if (shm.createDirectory().wasOk() && shm.getChildFile ("f").replaceWithText ("stay"))
    {
        EXPECT_FALSE (trash.moveToTrash (shm.getChildFile ("f")));
        EXPECT_TRUE (shm.getChildFile ("f").existsAsFile());
        EXPECT_FALSE (folder.file ("Trash/info/f.trashinfo").exists());
        shm.deleteRecursively();
    }
}
