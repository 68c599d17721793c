// The export progress window on the desktop while the rig's real exporter runs, shown and hidden as
// the main component does on the exporter's signals: its content's geometry, the bar on screen during
// a long export (captured from the X server), CANCEL pressed twice, and the close command.
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/recordings/ExportProgressWindow.h>

#include <support/PrivateXServer.h>
#include <support/ToolResult.h>

#include <gtest/gtest.h>

// It stacks a window and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("ExportProgressWindowTest");

namespace
{
using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;

class ExportProgressWindowTest : public ::testing::Test
{
protected:
    ExportProgressWindowTest()
    {
        out.createDirectory();
        connections.emplace_back (exporter().exportStarted.connect ([this] (AudioExporter::State) {
            if (! window.isOnDesktop())
                window.addToDesktop();
            window.centreWithSize (window.getWidth(), window.getHeight());
            window.setVisible (true);
            window.toFront (true);
        }));
        connections.emplace_back (exporter().exportFinished.connect ([this] (AudioExporter::State s) {
            finished.push_back (s);
            window.removeFromDesktop();
        }));
    }

    ~ExportProgressWindowTest() override
    {
        connections.clear();
        window.removeFromDesktop();
        runMessageLoopFor (50);
    }

    AudioExporter& exporter() { return rig.getEngine().getExporter(); }

    /** A take of that length (mono, 8 kHz: small on disk, long to export) and its export job. */
    ExportJob makeJob (double seconds)
    {
        const auto source = rig.getHome().getHome().getChildFile ("take.wav");
        const auto made = testsupport::runTool ({ "sox", "-n", "-r", "8000", "-c", "1", "-b", "16", source.getFullPathName(), "synth",
                                                 juce::String (seconds), "sine", "440", "vol", "0.3" });
        EXPECT_EQ (made.exitCode, 0) << made.output;

        ExportJob job;
        job.sources.add (source.getFullPathName());
        job.target = out.getChildFile ("take.mp3").getFullPathName();
        job.normalise = true;
        return job;
    }

    void start (const ExportJob& job)
    {
        exporter().settings.set ({ ".mp3", 44100.0, 128, 24, 0 });
        ASSERT_TRUE (exporter().startExport ({ job }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }, 10000));
    }

    /** The window as the X server shows it. */
    juce::Image capture (const juce::String& name)
    {
        const auto file = uitest::reviewFile (name);
        const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
        const auto result = testsupport::runTool ({ "/usr/bin/import", "-window", id, file.getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return juce::ImageFileFormat::loadFrom (file);
    }

    uitest::ViewRig rig;
    juce::File out { rig.getHome().getHome().getChildFile ("out") };
    ExportProgressWindow window { exporter() };
    std::vector<AudioExporter::State> finished;
    std::vector<sigslot::scoped_connection> connections;
};
} // namespace

TEST_F (ExportProgressWindowTest, BarFollowsALongExportAndCancelEndsItOnce)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    auto& content = window.getProgressComponent();
    EXPECT_EQ (window.getDesktopWindowStyleFlags(), juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
    EXPECT_EQ (window.getName(), "");
    EXPECT_FALSE (content.getBar().isVisible()) << "hidden until an export starts";

    start (makeJob (600.0));
    EXPECT_EQ (content.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 400, 126));
    EXPECT_EQ (content.getCancelButton().getBounds(), juce::Rectangle<int> (130, 88, 139, 26));
    EXPECT_EQ (content.getBar().getBounds(), juce::Rectangle<int> (16, 48, 368, 28));
    EXPECT_EQ (content.getTitle().getText(), "Export in progress");
    EXPECT_TRUE (content.getBar().isVisible());
    EXPECT_EQ (window.getTitleBarHeight(), ExportProgressWindow::titleBarHeight);
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    const auto origin = window.getLocalPoint (&content, juce::Point<int>());
    EXPECT_GE (origin.y, ExportProgressWindow::titleBarHeight);

    // Part of the way: the bar is green from its left end to a column before its right end.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return exporter().progress.get() > 0.05; }, 60000));
    runMessageLoopFor (200);   // the bar repaints on its own timer
    ASSERT_LT (exporter().progress.get(), 0.9) << "the export ran through before the picture";
    const auto shot = capture ("export-progress-window");
    ASSERT_TRUE (shot.isValid());
    const int y = origin.y + 48 + 14;
    const int left = origin.x + 16, right = origin.x + 16 + 368;
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (shot, left + 6, y), 0xff65c979, 4)) << juce::String::toHexString (uitest::pixel (shot, left + 6, y));
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (shot, right - 6, y), 0xffffffff, 4));
    EXPECT_TRUE (uitest::colourNear (uitest::pixel (shot, origin.x + 5, origin.y + 5), 0xff282828, 2));

    // Two presses: the flag is set twice, the export ends once, and nothing of it stays.
    content.getCancelButton().triggerClick();
    content.getCancelButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! finished.empty(); }, 30000));
    runMessageLoopFor (300);
    EXPECT_EQ (finished, std::vector<AudioExporter::State> { AudioExporter::Cancelling });
    EXPECT_FALSE (content.getBar().isVisible());
    EXPECT_FALSE (window.isOnDesktop());
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ExportProgressWindowTest, CloseCommandOnlyTakesTheWindowAway)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    start (makeJob (20.0));
    window.closeButtonPressed();
    EXPECT_FALSE (window.isOnDesktop());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! finished.empty(); }, 60000));
    EXPECT_EQ (finished, std::vector<AudioExporter::State> { AudioExporter::Finished });
    EXPECT_TRUE (out.getChildFile ("take.mp3").existsAsFile());
}
