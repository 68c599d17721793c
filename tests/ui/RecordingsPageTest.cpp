// The recordings page on the rig's real engine: the list built from take folders made here (sox for
// the audio, the model's own writer for "Meta.xml"), its clicks and renames, the "Today" rule, the
// export panel's rows, and exports through the chooser seam measured with ffprobe, ffmpeg and soxi.
#include "UiImages.h"
#include "ViewRig.h"

#include <session/RecordingMetaFile.h>
#include <sync/PadPalette.h>
#include <ui/choosers/FileChoosers.h>
#include <ui/recordings/ExportProgressComponent.h>
#include <ui/recordings/PodcastsPanel.h>

#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testsupport::runTool;
using testsupport::runMessageLoopUntil;
using testsupport::runMessageLoopFor;

// In milliseconds, as juce::Time counts. The 64-bit type is needed by the products made from it:
// 365 * day is 31 536 000 000, too large for 32 bits.
constexpr juce::int64 day = 24 * 60 * 60 * 1000;

/** The tool's output; the test fails when it does not end with 0. */
juce::String tool (const juce::StringArray& arguments)
{
    // The output is trimmed so that callers can compare it directly with a text such as "48000". A
    // failing tool marks the test as failed but doesn't stop it, so the caller still gets whatever
    // was printed.
    const auto result = runTool (arguments);
    EXPECT_EQ (result.exitCode, 0) << arguments.joinIntoString (" ") << "\n" << result.output;
    return result.output.trim();
}

/** Pink noise, stereo, 24 bits. */
void makeWav (const juce::File& file, double seconds, int rate = 48000, int channels = 2)
{
    // "-n" gives sox no input file, and "synth" makes the signal. Noise rather than silence gives
    // the exporter's loudness step something to measure.
    tool ({ "sox", "-n", "-r", juce::String (rate), "-c", juce::String (channels), "-b", "24", file.getFullPathName(), "synth",
            juce::String (seconds), "pinknoise", "vol", "0.3" });
}

/** The text of the first element of that tag in an XML file, as Python's own parser reads it. */
juce::String xmlText (const juce::File& file, const juce::String& tag)
{
    return tool ({ "/usr/bin/python3", "-c",
                   "import sys, xml.etree.ElementTree as E; e = E.parse(sys.argv[1]).getroot().find('.//' + sys.argv[2]); "
                   "print(e.text or '' if e is not None else '<none>')",
                   file.getFullPathName(), tag });
}

/** Every path under folder, sorted, relative to it. */
juce::StringArray tree (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (folder));
    // A directory iterator promises no order, so the list is sorted before tests compare it whole.
    // The comparison is case-sensitive and by character: "Show.wav" comes before "Show2.mp3"
    // because '.' sorts before '2', and a folder comes before its contents.
    paths.sort (false);
    return paths;
}

/** A release at up after a press at down, both in component's coordinates. */
juce::MouseEvent releaseAt (juce::Component& component, juce::Point<float> down, juce::Point<float> up)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is given both as the event's and as the original one, so a list that receives
    // the event can tell which child was hit. The last argument marks the mouse as dragged as soon
    // as the two points differ; whether that still counts as a click is left to the receiver.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), up, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, 1, down != up);
}

/** Answers every chooser with one folder, counting the requests; puts the desktop's back at the end. */
struct ChooserAnswer
{
    explicit ChooserAnswer (juce::File folderToGive) : folder (std::move (folderToGive))
    {
        // The chooser is global and the lambda keeps this object's address, so the object must
        // stay where it is and outlive each request made while it is installed.
        FileChoosers::setChooser ([this] (const FileChoosers::Request& r, FileChoosers::Answer answer) {
            requests.push_back (r);
            // The answer is given inside the request itself, so no dialog opens and nothing has to
            // be waited for.
            answer (folder);
        });
    }
    // Without this, a later request would call a lambda that points to a destroyed object.
    ~ChooserAnswer() { FileChoosers::setChooser ({}); }

    juce::File folder;
    std::vector<FileChoosers::Request> requests;
};

/** A non-padding day/month/year date with the time after it, as some locales write it. */
juce::String dayMonthYear (juce::int64 t, bool withTime)
{
    const juce::Time time (t);
    // juce::Time counts months from 0, hence the + 1: 1 February 2025 at 10:00 gives "1/2/2025,
    // 10:00". Without padding, that date is also the tail of "11/2/2025", which the calendar-day
    // test makes use of.
    auto text = juce::String (time.getDayOfMonth()) + "/" + juce::String (time.getMonth() + 1) + "/" + juce::String (time.getYear());
    if (withTime)
        text << ", " << time.formatted ("%H:%M");
    return text;
}
} // namespace

// Runs the page against the engine of a ViewRig. A test writes takes into the product folder with
// makeTake, calls showPage to have them listed, then acts through the list and the export panel.
// Finished exports are collected in a vector by a signal connection, and waitForExport watches
// that vector grow. The rig is declared first because the folders and the connection are
// initialised from it.
class RecordingsPageTest : public ::testing::Test
{
protected:
    RecordingsPageTest() { folder.createDirectory(); }

    ~RecordingsPageTest() override
    {
        // The page holds references to objects of the engine, so it goes first. The loop then runs
        // while the engine still exists, letting messages posted by the page arrive before the rig
        // is taken down.
        page.reset();
        runMessageLoopFor (50);
    }

    /** A take folder with its stereo mix (and tracks more track files) and a "Meta.xml". */
    juce::File makeTake (const juce::String& folderName, const juce::String& name, juce::uint32 number, juce::int64 creation,
                         float seconds, int tracks = 1, bool audio = true)
    {
        // The tracks argument counts the stereo mix too: 3 gives "Mic1.wav", "Mic2.wav" and the
        // mix. With audio false only "Meta.xml" is written, which is quicker and enough for tests
        // that read names, dates and durations.
        auto take = folder.getChildFile (folderName);
        take.createDirectory();
        const auto stereo = take.getChildFile (getStereoMixRecordingName() + ".wav");
        if (audio)
        {
            makeWav (stereo, seconds);
            for (int t = 1; t < tracks; ++t)
                makeWav (take.getChildFile ("Mic" + juce::String (t) + ".wav"), seconds, 48000, 1);
        }

        PodcastsContent::Item item;
        item.uid = number;
        item.name = name;
        item.path = stereo.getFullPathName();
        // The number picks the colour as well, wrapping round the palette: take 2 gets entry 2,
        // which the panel test expects to find selected.
        item.colour = padPalette[number % padPalette.size()];
        item.duration = seconds;
        item.multichannel = tracks > 1;
        item.creation = creation;
        EXPECT_TRUE (saveRecordingMeta (item, take.getChildFile ("Meta.xml").getFullPathName()));
        return take;
    }

    /** The page at its usual size, shown, its folder listed. */
    void showPage (int expectedRows)
    {
        if (page == nullptr)
        {
            // Built on the first call only, so takes made before it are on disk when the page is
            // first entered. Later calls reuse the page.
            auto& engine = rig.getEngine();
            page = std::make_unique<PodcastsPanel> (engine.getExporter(), model(), player(), engine.getFormatManager(), next, previous,
                                                    engine.deleteRecordingRequested);
            page->setBounds (0, 0, 1200, 443);
        }
        // Setting a value the flag already has does nothing, so to list the folder again on a page
        // already shown, a test must set the flag to false first.
        page->active.set (true);
        waitForRows (expectedRows);
    }

    void waitForRows (int expectedRows)
    {
        // Both conditions are needed: the scan can be idle before it has begun, and the row count
        // alone says nothing about work still going on. A failed ASSERT here leaves only this
        // helper, so the test body goes on after it.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return model().isScanIdle() && list().getNumRows() == expectedRows; }, 30000))
            << list().getNumRows() << " rows";
        runMessageLoopFor (50);
    }

    /** Runs the loop until one more export has ended; its final state. */
    AudioExporter::State waitForExport()
    {
        // The count is taken on entry, so an export that ended before the call isn't seen. Callers
        // start the export with an asynchronous click and call this before the loop has run. After
        // a timeout the result is Idle, which equals neither Finished nor Failed, so the caller's
        // check fails too.
        const auto before = finished.size();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return finished.size() > before; }, 120000));
        runMessageLoopFor (50);
        return finished.size() > before ? finished.back() : AudioExporter::Idle;
    }

    /** Chooses the platform row's item of that text. */
    void choosePlatform (const juce::String& name)
    {
        // The item is found by its text, so the order of the presets doesn't matter here. A name
        // that isn't in the box changes nothing and raises no failure, so a misspelt one shows up
        // only in later checks. The synchronous notification has the other rows updated before the
        // call returns.
        auto& platform = panel().getBox (ExportPanel::platformRow);
        for (int i = 0; i < platform.getNumItems(); ++i)
            if (platform.getItemText (i) == name)
                platform.setSelectedItemIndex (i, juce::sendNotificationSync);
        runMessageLoopFor (50);
    }

    /** EXPORT with the chooser answering folder; the export's final state. */
    AudioExporter::State exportInto (const juce::File& chosen)
    {
        // The answer has to live until the export has ended: the click is delivered by the message
        // loop inside waitForExport, and only then is the folder asked for.
        ChooserAnswer answer (chosen);
        panel().getExportButton().triggerClick();
        const auto state = waitForExport();
        // One click must ask exactly once, and for a folder rather than a file.
        EXPECT_EQ (answer.requests.size(), 1u);
        if (! answer.requests.empty())
        {
            EXPECT_TRUE (answer.requests[0].folder);
            EXPECT_EQ (answer.requests[0].title, "Please select the directory to export to");
        }
        return state;
    }

    // Press and release fall on the same point, so this counts as a click. The row must exist
    // already, as its pointer is used unchecked.
    void select (int row) { list().mouseUp (releaseAt (list().getRow (row)->getKindLabel(), { 5, 5 }, { 5, 5 })); }

    PodcastsContent& model() { return rig.getEngine().getPodcastsContent(); }
    FilePlayer& player() { return rig.getEngine().getFilePlayer(); }
    Recordings& list() { return page->getList(); }
    ExportPanel& panel() { return page->getExportPanel(); }

    uitest::ViewRig rig;
    juce::File folder { rig.getEngine().getProductFolder() };
    // Only the path is set up here; a test that exports into it creates the folder itself.
    juce::File outside { rig.getHome().getHome().getChildFile ("exports") };
    LocalProperty<juce::int64> next { -1 }, previous { -1 };
    std::unique_ptr<PodcastsPanel> page;
    std::vector<AudioExporter::State> finished;
    // Declared after the vector it fills, so it is disconnected before that vector is destroyed.
    sigslot::scoped_connection finishedConnection { rig.getEngine().getExporter().exportFinished.connect (
        [this] (AudioExporter::State s) { finished.push_back (s); }) };
};

TEST_F (RecordingsPageTest, ListShowsTakesNewestFirstAndClicksSelect)
{
    const auto now = juce::Time::currentTimeMillis();
    // The takes are made oldest first, and the names of their folders don't sort by date either,
    // so the expected order can come only from the creation times.
    makeTake ("old", "Archive", 3, now - 365 * day, 2.0f);
    const auto middle = makeTake ("middle", {}, 7, now - day, 205.0f, 1, false);
    makeTake ("new", "Show", 9, now, 1.0f);
    showPage (3);

    EXPECT_EQ (list().getRow (0)->getNameLabel().getText(), "Show");
    EXPECT_EQ (list().getRow (1)->getNameLabel().getText(), "Recording 7") << "an unnamed take shows its display name";
    EXPECT_EQ (list().getRow (2)->getNameLabel().getText(), "Archive");
    // 205 s is 3 * 60 + 25. This take has no audio file, so the duration comes from its
    // "Meta.xml".
    EXPECT_EQ (list().getRow (1)->getDurationLabel().getText(), "03:25");
    EXPECT_EQ (list().getRow (0)->getKindLabel().getText(), "Stereo");
    EXPECT_TRUE (list().getRow (0)->getDateLabel().getText().startsWith ("Today, ")) << list().getRow (0)->getDateLabel().getText();
    EXPECT_FALSE (list().getRow (1)->getDateLabel().getText().contains ("Today"));
    // Rows are 77 px high and stacked without a gap, so the second starts at 77. Its width leaves
    // out the scroll bar and 7 px more.
    EXPECT_EQ (list().getRow (1)->getBounds(), juce::Rectangle<int> (0, 77, list().getViewport().getWidth() - list().getViewport().getScrollBarThickness() - 7, 77));

    // A click on a row's label selects the row and loads its stereo mix; the row turns white.
    select (1);
    EXPECT_EQ (model().selectedIndex.get(), 1);
    EXPECT_EQ (player().fileName.get(), middle.getChildFile (getStereoMixRecordingName() + ".wav").getFullPathName());
    EXPECT_EQ (list().getRow (1)->getNameLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (list().getRow (0)->getNameLabel().findColour (juce::Label::textColourId), juce::Colour (0xff696969));

    // The highlight lies behind the selected row.
    const auto image = uitest::paintComponent (list());
    // The row sits inside the viewport, so its origin is converted to the list's coordinates
    // before it is used to pick a pixel of the list's image.
    const auto rowTop = list().getLocalArea (list().getRow (1), juce::Rectangle<int> (0, 0, 1, 1)).getPosition();
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (image, rowTop.x + 100, rowTop.y + 2), 0xff525252, 6));
    EXPECT_EQ (uitest::pixel (image, 3, 3), 0xff1e1e1eu);

    // Press and release 11 px apart is a drag: nothing changes.
    auto& row0 = list().getRow (0)->getDateLabel();
    // The two releases mark the limit from both sides: 16 - 5 = 11 px is refused and 15 - 5 = 10
    // px accepted.
    list().mouseUp (releaseAt (row0, { 5, 5 }, { 16, 5 }));
    EXPECT_EQ (model().selectedIndex.get(), 1);
    list().mouseUp (releaseAt (row0, { 5, 5 }, { 15, 5 }));
    EXPECT_EQ (model().selectedIndex.get(), 0) << "10 px is still a click";

    // A click on the list's margin clears the selection and unloads the player.
    list().mouseUp (releaseAt (list(), { 3, 3 }, { 3, 3 }));
    EXPECT_EQ (model().selectedIndex.get(), -1);
    EXPECT_EQ (player().fileName.get(), "");
}

TEST_F (RecordingsPageTest, RenamesAreStoredAndAnEmptiedNameBecomesTheDisplayName)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto named = makeTake ("named", "Interview", 4, now, 1.0f, 1, false);
    const auto unnamed = makeTake ("unnamed", {}, 7, now - day, 1.0f, 1, false);
    showPage (2);

    // Edits the label as a user would. The inserted text replaces the selection, so an empty text
    // clears the name, and hideEditor (false) keeps the edit instead of discarding it. The ASSERT
    // returns from the lambda only.
    const auto rename = [] (Recordings::Item& row, const juce::String& text) {
        auto& label = row.getNameLabel();
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret (text);
        label.hideEditor (false);
    };

    rename (*list().getRow (0), "A name far longer than nineteen");
    // The first 19 characters are kept, counting spaces. The file and the label are both checked,
    // since either could hold the full text while the other was cut.
    EXPECT_EQ (xmlText (named.getChildFile ("Meta.xml"), "name"), "A name far longer t");
    EXPECT_EQ (list().getRow (0)->getNameLabel().getText(), "A name far longer t");

    // Row 0 was renamed just before, yet emptying it gives "Recording 4" and not an earlier name.
    // Row 1 had an empty name in its file; after the edit the display name is written there as
    // well.
    for (auto [row, take, shown] : { std::tuple { 0, named, "Recording 4" }, std::tuple { 1, unnamed, "Recording 7" } })
    {
        SCOPED_TRACE (shown);
        rename (*list().getRow (row), {});
        EXPECT_EQ (xmlText (take.getChildFile ("Meta.xml"), "name"), shown);
        EXPECT_EQ (list().getRow (row)->getNameLabel().getText(), shown);
    }
}

TEST_F (RecordingsPageTest, EnteringThePageListsTheFolderAgainAndKeepsADamagedMetaFile)
{
    const auto now = juce::Time::currentTimeMillis();
    makeTake ("first", "First", 1, now - day, 1.0f, 1, false);
    showPage (1);

    // Folders added while the page is shown appear once it is entered again; the one whose file is cut
    // is listed with a new file, its old bytes kept beside it.
    makeTake ("second", "Second", 2, now, 1.0f);
    const auto damaged = makeTake ("third", "Third", 3, now - 2 * day, 1.0f);
    const auto meta = damaged.getChildFile ("Meta.xml");
    juce::MemoryBlock whole;
    ASSERT_TRUE (meta.loadFileAsData (whole));
    // Half of the file ends before the root element is closed, so it can't be parsed as XML.
    const juce::MemoryBlock cut (whole.getData(), whole.getSize() / 2);
    ASSERT_TRUE (meta.replaceWithData (cut.getData(), cut.getSize()));
    runMessageLoopFor (200);
    // The page doesn't watch the folder: after 200 ms the two new takes are still not listed.
    EXPECT_EQ (list().getNumRows(), 1);

    page->active.set (false);
    page->active.set (true);
    waitForRows (3);
    // The rebuilt entry of the damaged take dates from its stereo mix, made just now.
    juce::StringArray names;
    // The damaged take and "Second" both date from about now, so their order isn't fixed. The
    // names are therefore looked up anywhere in the list, and the rebuilt entry counts only
    // through the number of rows.
    for (int i = 0; i < list().getNumRows(); ++i)
        names.add (list().getRow (i)->getNameLabel().getText());
    EXPECT_TRUE (names.contains ("Second")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("First")) << names.joinIntoString (", ");

    juce::MemoryBlock kept;
    ASSERT_TRUE (damaged.getChildFile ("Meta.xml.damaged").loadFileAsData (kept));
    EXPECT_EQ (kept, cut);
}

TEST_F (RecordingsPageTest, LeavingThePageStopsPlaybackOnceAndLayoutClamps)
{
    makeTake ("take", "Take", 1, juce::Time::currentTimeMillis(), 1.0f);
    showPage (1);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> list, playback, transport, exportPanel;
    };
    // At full size the list is 341 px wide, the rest gets 1200 - 341 = 859, and the export panel
    // is inset by 7 px: x = 341 + 7 and width 859 - 14 = 845. At 300 px the list takes everything
    // and the other widths stop at 0 instead of going negative. At a height of 150 the playback
    // and transport shrink to nothing and the panel gets 150 - 14 = 136.
    const Case cases[] {
        { 1200, 443, { 0, 0, 341, 443 }, { 341, 0, 859, 190 }, { 341, 195, 859, 45 }, { 348, 262, 845, 174 } },
        { 300, 443, { 0, 0, 300, 443 }, { 300, 0, 0, 190 }, { 300, 195, 0, 45 }, { 307, 262, 0, 174 } },
        { 1200, 150, { 0, 0, 341, 150 }, { 341, 0, 859, 0 }, { 341, 0, 859, 0 }, { 348, 7, 845, 136 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        page->setSize (c.w, c.h);
        EXPECT_EQ (page->getList().getBounds(), c.list);
        EXPECT_EQ (page->getPlayback().getBounds(), c.playback);
        EXPECT_EQ (page->getTransport().getBounds(), c.transport);
        EXPECT_EQ (page->getExportPanel().getBounds(), c.exportPanel);
    }
    page->setSize (1200, 443);
    // This point lies in the gap beside and above the export panel: left of its x of 348, and
    // between the transport's end at 195 + 45 = 240 and the panel's top at 262. Only the page's
    // own background is painted there.
    EXPECT_EQ (uitest::pixel (uitest::paintComponent (*page), 345, 250), 0xff000000u);

    // Each change of the flag stops the player; an unchanged value does nothing, and coming back
    // does not play again.
    select (0);
    player().play();
    ASSERT_TRUE (player().isPlaying());
    page->active.set (true);
    EXPECT_TRUE (player().isPlaying()) << "the same value stops nothing";
    page->active.set (false);
    EXPECT_FALSE (player().isPlaying());
    // The page hands its flag on to its parts, so each of them must have gone inactive too.
    EXPECT_FALSE (list().active.get());
    EXPECT_FALSE (panel().active.get());
    EXPECT_FALSE (page->getPlayback().active.get());
    page->active.set (true);
    EXPECT_FALSE (player().isPlaying());
}

TEST_F (RecordingsPageTest, TodayIsTheSameCalendarDayNotAMatchingText)
{
    const auto at = [] (int year, int month, int dayOfMonth, int hour) {
        // Months are given from 1, as in the labels below, and turned into juce::Time's count from
        // 0. The time is local, as the rule is about the user's calendar day.
        return juce::Time (year, month - 1, dayOfMonth, hour, 0).toMilliseconds();
    };
    struct Case
    {
        const char* label;
        juce::int64 now, creation;
        const char* expected;
    };
    // The first and third pairs have dates where one text contains the other, "1/2/2025" inside
    // "11/2/2025", so a search for today's text would wrongly say "Today". The last pair shares
    // day and month and differs in the year alone.
    const Case cases[] {
        { "1/2 against 11/2", at (2025, 2, 1, 12), at (2025, 2, 11, 10), "11/2/2025, 10:00" },
        { "the same day", at (2025, 2, 1, 23), at (2025, 2, 1, 10), "Today, 10:00" },
        { "11/2 against 1/2", at (2025, 2, 11, 12), at (2025, 2, 1, 10), "1/2/2025, 10:00" },
        { "a year before", at (2026, 2, 1, 12), at (2025, 2, 1, 10), "1/2/2025, 10:00" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The formatter is passed in, so the expected texts don't depend on the locale of the
        // machine.
        EXPECT_EQ (recordingDateText (c.creation, true, c.now, dayMonthYear), c.expected);
    }
    EXPECT_EQ (recordingDateText (at (2025, 2, 1, 10), false, at (2025, 2, 1, 11), dayMonthYear), "Today");

    // Characters outside ASCII (a locale's narrow space before "PM") become spaces.
    const auto narrow = [] (juce::int64, bool) { return juce::String (juce::CharPointer_UTF8 ("1/2/2025, 10:00\xe2\x80\xaf" "AM")); };
    // The three UTF-8 bytes of the narrow space become one ordinary space. The formatter's literal
    // is split before "AM" because a hex escape takes every hex digit that follows, and the A
    // would be read as part of it.
    EXPECT_EQ (recordingDateText (at (2025, 2, 1, 10), true, at (2025, 3, 1, 10), narrow), "1/2/2025, 10:00 AM");
}

TEST_F (RecordingsPageTest, PresetsFillAndLockTheRows)
{
    makeTake ("take", "Take", 1, juce::Time::currentTimeMillis(), 1.0f, 1, false);
    showPage (1);
    select (0);
    auto& p = panel();
    const auto box = [&] (ExportPanel::Row r) -> juce::ComboBox& { return p.getBox (r); };
    EXPECT_EQ (box (ExportPanel::platformRow).getNumItems(), 8);
    EXPECT_EQ (box (ExportPanel::loudnessRow).getNumItems(), 15);
    EXPECT_EQ (box (ExportPanel::loudnessRow).getItemText (14), "-25 LuFs");
    // Item ids start at 1, one above the index. Id 1 is "Off", and for the ids checked here the
    // target is -(id + 10): 15 gives -25 and 6 gives -16.
    EXPECT_EQ (box (ExportPanel::loudnessRow).getItemId (14), 15);
    EXPECT_EQ (p.getExportSettings(), (AudioExporter::ExportSettings { ".wav", 48000.0, 256, 24, 0 })) << "the initial rows";

    // Two presets in a row: the second must replace what the first filled in, though the rows may
    // already be locked.
    choosePlatform ("iTunes");
    choosePlatform ("Spotify");
    EXPECT_EQ (box (ExportPanel::formatRow).getSelectedId(), 1);
    EXPECT_EQ (box (ExportPanel::frequencyRow).getSelectedId(), 48000);
    EXPECT_EQ (box (ExportPanel::qualityRow).getSelectedId(), 256);
    EXPECT_EQ (box (ExportPanel::loudnessRow).getText(), "-14 LuFs");
    // A named preset fixes these four rows; only the platform itself stays open to choice.
    for (auto r : { ExportPanel::formatRow, ExportPanel::frequencyRow, ExportPanel::qualityRow, ExportPanel::loudnessRow })
        EXPECT_FALSE (box (r).isEnabled()) << r;
    EXPECT_EQ (p.getExportSettings(), (AudioExporter::ExportSettings { ".wav", 48000.0, 256, 24, -14 }));

    choosePlatform ("Buzzsprout");
    EXPECT_EQ (p.getExportSettings(), (AudioExporter::ExportSettings { ".mp3", 44100.0, 192, 24, -16 }));

    // "Custom" comes after an MP3 preset on purpose: the rows keep that format, so the quality row
    // opens as well. Switching to WAV then locks the quality again and leaves the loudness free.
    choosePlatform ("Custom");
    for (auto r : { ExportPanel::formatRow, ExportPanel::frequencyRow, ExportPanel::qualityRow, ExportPanel::loudnessRow })
        EXPECT_TRUE (box (r).isEnabled()) << "custom MP3 unlocks row " << r;
    box (ExportPanel::formatRow).setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (box (ExportPanel::qualityRow).isEnabled()) << "no quality for WAV";
    EXPECT_TRUE (box (ExportPanel::loudnessRow).isEnabled());
    box (ExportPanel::loudnessRow).setSelectedId (1, juce::sendNotificationSync);
    // Switching loudness off is passed on as a target of 0, the same value the initial rows give.
    EXPECT_EQ (p.getExportSettings().loudnessTarget, 0) << "Off";
    box (ExportPanel::loudnessRow).setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (p.getExportSettings().loudnessTarget, -16);
}

TEST_F (RecordingsPageTest, PanelShowsTheSelectionItsColourAndAsksForDeletion)
{
    const auto now = juce::Time::currentTimeMillis();
    makeTake ("a", "Show", 2, now, 205.0f, 1, false);
    const auto odd = makeTake ("b", "Odd", 3, now - day, 1.0f, 1, false);
    // A colour that is not one of the twelve.
    PodcastsContent::Item oddItem;
    // The file is loaded, changed and saved again so that its other fields keep their values. It
    // has to happen before showPage, which reads the files.
    ASSERT_TRUE (loadRecordingMeta (oddItem, odd.getChildFile ("Meta.xml").getFullPathName()));
    oddItem.colour = 0xff123456;
    ASSERT_TRUE (saveRecordingMeta (oddItem, odd.getChildFile ("Meta.xml").getFullPathName()));
    showPage (2);
    auto& p = panel();

    // Nothing selected: disabled, no details, the picker dimmed.
    EXPECT_FALSE (p.isEnabled());
    EXPECT_FALSE (p.getDateLabel().isVisible());
    EXPECT_FALSE (p.getEditButton().isVisible());
    // The tolerance is needed because JUCE keeps a component's alpha in 8 bits, so 0.5 comes back
    // as a nearby value.
    EXPECT_NEAR (p.getColourPicker().getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (p.getNameLabel().getText(), "");

    select (0);
    EXPECT_TRUE (p.isEnabled());
    EXPECT_EQ (p.getNameLabel().getText(), "Show");
    EXPECT_EQ (p.getDateLabel().getText(), "Today");
    EXPECT_EQ (p.getKindLabel().getText(), "Stereo");
    EXPECT_EQ (p.getDurationLabel().getText(), "03:25");
    // Take number 2 was given palette entry 2 by makeTake.
    EXPECT_EQ (p.pickerIndex.get(), 2);
    EXPECT_NEAR (p.getColourPicker().getAlpha(), 1.0f, 0.01f);

    // Picking a colour stores it and the list's row takes it.
    p.pickerIndex.set (5);
    // The change goes through the model, and the list's row follows from there; both ends are
    // checked.
    EXPECT_EQ (model().getRecording (0).colour, padPalette[5]);
    EXPECT_EQ (list().getRow (0)->colour.get(), juce::Colour (padPalette[5]));

    // Taken before the selection, because selecting also sets the picker. If its move to -1 were
    // handled as a choice by the user, the stored colour would be overwritten just by looking at
    // the take.
    const auto metaBefore = odd.getChildFile ("Meta.xml").loadFileAsString();
    select (1);
    EXPECT_EQ (p.pickerIndex.get(), -1) << "no swatch for a colour outside the twelve";
    EXPECT_EQ (odd.getChildFile ("Meta.xml").loadFileAsString(), metaBefore);
    EXPECT_EQ (model().getRecording (1).colour, 0xff123456u);

    int requests = 0;
    const auto connection = rig.getEngine().deleteRecordingRequested.connect ([&] { ++requests; });
    // With Ctrl or Shift held, the key is reported as not handled and nothing is asked. Only the
    // plain Delete key makes a request.
    EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (requests, 0);
    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (requests, 1);
    p.getDeleteButton().triggerClick();
    // The button's click is posted, so the loop has to run before it is counted.
    runMessageLoopFor (50);
    EXPECT_EQ (requests, 2);
    EXPECT_TRUE (odd.isDirectory()) << "the panel only asks";
}

namespace
{
/** The integrated loudness ffmpeg's EBU R128 filter measures, in LUFS. */
double integratedLoudness (const juce::File& file)
{
    // The null output discards the decoded audio; only the filter's log is wanted.
    const auto result = runTool ({ "ffmpeg", "-nostats", "-hide_banner", "-i", file.getFullPathName(), "-af", "ebur128", "-f", "null", "-" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    // The filter may log running values during the measurement, so the text after the last heading
    // is used, which is the summary. The number after its "I:" is then read up to the unit.
    const auto summary = result.output.fromLastOccurrenceOf ("Integrated loudness:", false, false);
    return summary.fromFirstOccurrenceOf ("I:", false, false).trim().getDoubleValue();
}
} // namespace

TEST_F (RecordingsPageTest, StereoExportTakesTheShownNameAndThePreset)
{
    makeTake ("show", "Show", 2, juce::Time::currentTimeMillis(), 6.0f);
    showPage (1);
    select (0);
    outside.createDirectory();
    // The name is taken by a file of another type. The export is an MP3, yet it must move on to
    // "Show2", so a name counts as used whatever its extension.
    outside.getChildFile ("Show.wav").replaceWithText ("taken");
    choosePlatform ("Buzzsprout");

    ASSERT_EQ (exportInto (outside), AudioExporter::Finished);
    const auto mp3 = outside.getChildFile ("Show2.mp3");
    ASSERT_TRUE (mp3.existsAsFile()) << tree (outside).joinIntoString (", ");
    // The whole tree is compared, so a leftover temporary file would fail the test as well.
    EXPECT_EQ (tree (outside), juce::StringArray ({ "Show.wav", "Show2.mp3" }));

    const auto probe = tool ({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,bit_rate", "-of",
                               "default=noprint_wrappers=1", mp3.getFullPathName() });
    EXPECT_TRUE (probe.contains ("codec_name=mp3")) << probe;
    EXPECT_TRUE (probe.contains ("sample_rate=44100")) << probe;
    const auto bitRate = probe.fromFirstOccurrenceOf ("bit_rate=", false, false).upToFirstOccurrenceOf ("\n", false, false).getDoubleValue();
    // Five percent of 192 000 is 9 600, so a rate from 182 400 to 201 600 bits per second passes.
    EXPECT_NEAR (bitRate, 192000.0, 0.05 * 192000.0) << probe;
    // The preset's target is -16; one unit either way is allowed for the encoder and the
    // measurement.
    EXPECT_NEAR (integratedLoudness (mp3), -16.0, 1.0);
}

TEST_F (RecordingsPageTest, MultichannelExportMakesAFolderPerExportWithEveryTrack)
{
    // Three tracks with no name: two microphone files and the mix, exported under the display name
    // "Recording 7".
    makeTake ("multi", {}, 7, juce::Time::currentTimeMillis(), 1.0f, 3);
    showPage (1);
    select (0);
    outside.createDirectory();

    ASSERT_EQ (exportInto (outside), AudioExporter::Finished);
    // Exporting the same take again must neither fail nor write into the first folder. The second
    // folder gets "_2", where a stereo file gets a bare "2".
    ASSERT_EQ (exportInto (outside), AudioExporter::Finished);
    EXPECT_EQ (tree (outside), juce::StringArray ({ "Recording 7", "Recording 7/Mic1.wav", "Recording 7/Mic2.wav", "Recording 7/StereoMix.wav",
                                                     "Recording 7_2", "Recording 7_2/Mic1.wav", "Recording 7_2/Mic2.wav",
                                                     "Recording 7_2/StereoMix.wav" }));
    // One file from each export is measured: a mono track from the first and the stereo mix from
    // the second. No preset was chosen, so the panel's initial 48000 Hz and 24 bits apply.
    for (const auto* path : { "Recording 7/Mic1.wav", "Recording 7_2/StereoMix.wav" })
    {
        SCOPED_TRACE (path);
        const auto file = outside.getChildFile (path).getFullPathName();
        EXPECT_EQ (tool ({ "soxi", "-r", file }), "48000");
        EXPECT_EQ (tool ({ "soxi", "-b", file }), "24");
    }
}

TEST_F (RecordingsPageTest, StoredNamesNeverLeadOutOfTheChosenFolder)
{
    struct Case
    {
        const char* storedName;
        int tracks;
        const char* chosenName;
        const char* expected;   // what the chosen folder holds afterwards
    };
    // Slashes are dropped from the name, so "../x" becomes the harmless file name "..x" and "a/b"
    // the folder "ab". A name of only dots gives way to the display name. The last case puts
    // unusual characters into the chosen folder instead, which must be used exactly as given.
    const Case cases[] {
        { "../x", 1, "chosen", "..x.wav" },
        { "a/b", 3, "chosen", "ab" },
        { "..", 1, "chosen", "Recording 5.wav" },
        { "Plain", 1, "a,#b", "Plain.wav" },
    };
    const auto now = juce::Time::currentTimeMillis();
    // The dates fix the rows: the single take is newer and gets row 0, the multichannel one row 1.
    // The loop relies on this when it picks a row by the number of tracks.
    makeTake ("take", "x", 5, now, 1.0f, 1);
    makeTake ("multi", "x", 6, now - day, 1.0f, 3);
    showPage (2);
    const auto root = rig.getHome().getHome().getChildFile ("root");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedName);
        // Each case starts from an empty tree, so files of the one before can't push a name on to
        // a numbered variant.
        root.deleteRecursively();
        const auto chosen = root.getChildFile ("deep").getChildFile (c.chosenName);
        ASSERT_TRUE (chosen.createDirectory());
        // Holds "deep" and the chosen folder itself, the only entries allowed outside the chosen
        // folder's contents.
        const auto before = tree (root);

        const int row = c.tracks > 1 ? 1 : 0;
        // The name is set through the model and not typed into the label, so it is the export that
        // is tested with it.
        model().renameRecording (row, c.storedName);
        select (row);
        ASSERT_EQ (exportInto (chosen), AudioExporter::Finished);

        juce::StringArray outsideChosen;
        // The prefix ends in a slash, so the chosen folder's own entry stays in the list, as it
        // does in the one taken before the export.
        for (const auto& path : tree (root))
            if (! path.startsWith ("deep/" + juce::String (c.chosenName) + "/"))
                outsideChosen.add (path);
        EXPECT_EQ (outsideChosen, before) << "nothing outside the chosen folder";
        // A multichannel export counts as one child too, since its files lie in their own folder.
        EXPECT_EQ (chosen.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_TRUE (chosen.getChildFile (c.expected).exists()) << tree (chosen).joinIntoString (", ");
        // Several cases use the same row, so the selection is cleared to make the next click a
        // real change.
        model().selectedIndex.set (-1);
    }
}

TEST_F (RecordingsPageTest, AFailedExportSaysSoAndLeavesNothing)
{
    const auto take = makeTake ("cut", "Cut", 2, juce::Time::currentTimeMillis(), 1.0f);
    const auto stereo = take.getChildFile (getStereoMixRecordingName() + ".wav");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (stereo.loadFileAsData (bytes));
    // A WAV file's RIFF heading takes 12 bytes and its format chunk at least 24 more, so 30 bytes
    // end inside that chunk. "Meta.xml" stays whole, so the take is still listed and can be
    // selected.
    ASSERT_TRUE (stereo.replaceWithData (bytes.getData(), 30)) << "cut inside its header";

    // Built before the export starts, so that it is there for the whole run and its bar can be
    // checked after the failure.
    ExportProgressComponent progress (rig.getEngine().getExporter());
    showPage (1);
    select (0);
    outside.createDirectory();

    EXPECT_EQ (exportInto (outside), AudioExporter::Failed);
    // An empty tree means that no partly written file stays behind.
    EXPECT_EQ (tree (outside), juce::StringArray());
    EXPECT_FALSE (progress.getBar().isVisible());

    auto* modal = juce::ModalComponentManager::getInstance();
    // The notice may open a little after the export has ended, so it is waited for.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return modal->getNumModalComponents() > 0; }, 5000)) << "a notice";
    auto* notice = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0));
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getNumButtons(), 1);
    EXPECT_EQ (notice->getName(), "Error");
    // Closes the notice as its button would and lets the loop finish the dismissal; a modal window
    // left open would carry over into the tests that follow.
    notice->exitModalState (1);
    runMessageLoopFor (50);
}
