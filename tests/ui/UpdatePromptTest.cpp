// The application-update prompt over a stand-in for the main component, painted headless, with the
// updater's job stepped by the test against a local update service and a stub file manager.
#include "UiImages.h"

#include <app/shell/Localisation.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <firmware/window/CoheraUpdatePromptWindow.h>

#include <support/LocalHttpServer.h>
#include <support/MessageLoop.h>
#include <support/SteppedClock.h>
#include <support/StubCommand.h>
#include <support/TemporaryHome.h>
#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using uitest::colourNear;
using uitest::pixel;

/** Paints as the main component does, with the prompt as its child. */
class MainStandIn : public juce::Component
{
public:
    // An even, opaque grey, so that the prompt's dimming can be read off one pixel: half of 0x1e
    // is 0x0f.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1e1e)); }
};

class UpdatePromptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its server.
        ASSERT_TRUE (server.isRunning());
        setUpdateHostOverride ("http", server.getHost());
        loadLocalisation ("en");
    }

    void TearDown() override
    {
        // The window was built on a reference to the updater, so it has to go first.
        window = nullptr;
        updater = nullptr;
        setUpdateHostOverride ("http", "");
        // The translation table is global to the process; without this, the English one would
        // carry over into later tests.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    /** An updater offering release 1.3.48 with the package served at name (digest: the package's own,
        or the one given), and the prompt over the stand-in, hidden. */
    void makePrompt (const juce::String& name = "pkg/CoheraInstaller.deb", const juce::String& digest = {})
    {
        const auto file = server.getRoot().getChildFile (name);
        file.getParentDirectory().createDirectory();
        // The explicit "\n" keeps JUCE from writing its default line ending, so the package has
        // the same bytes wherever the test runs.
        file.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n");
        // sha256sum prints the digest, then spaces and the path; the text before the first space
        // is the digest of the file just written.
        const auto sha256 = testsupport::runTool ({ "sha256sum", file.getFullPathName() }).output.upToFirstOccurrenceOf (" ", false, false);

        const auto manifest = "{\"talmir-cohera-manifest\": {\"linux\": {\"main-version\": {\"update-version\": \"1.3.48\", \"download-URL\": \""
                              + server.getHost() + "/" + name + "\", \"download-sha256\": \"" + (digest.isEmpty() ? sha256 : digest) + "\"}}}}";
        // Tests that call this in a loop still hold the previous window, which must be gone before
        // the next line replaces the updater it refers to.
        window = nullptr;
        updater = std::make_unique<CoheraAppUpdater> (manifest, &clock, false);
        ASSERT_TRUE (updater->updateAvailable);

        window = std::make_unique<CoheraUpdatePromptWindow> (*updater);
        // Counts the requests to quit in place of ending the test process.
        window->content.quitApplication = [this] { ++quits; };
        // At this size the 492 x 169 content sits centred at (354, 213): (1200 - 492) / 2 = 354
        // and (595 - 169) / 2 = 213.
        main.setSize (1200, 595);
        // addChildComponent leaves the window invisible, so each test decides when the prompt is
        // shown.
        main.addChildComponent (*window);
    }

    CoheraUpdatePromptComponent& content() { return window->content; }

    /** Steps the job as its worker thread would until it is idle again. */
    bool runJob()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        // A job that has not started also counts as idle and gives true at once, so callers go
        // through acceptOffer first, which waits for the updater to leave idle.
        while (updater->getState() != TalmirAppUpdater::idle)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            // The job advances on the test's own thread; running the message loop after each step
            // delivers what that step posted.
            updater->useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        return true;
    }

    /** Presses "Quit & Download" and waits until the prompt shows the download. */
    bool acceptOffer()
    {
        // triggerClick only posts the click, so its effect shows once the message loop has run.
        content().quitAndDownloadButton.triggerClick();
        return testsupport::runMessageLoopUntil ([this] { return content().downloading && updater->getState() != TalmirAppUpdater::idle; });
    }

    testsupport::TemporaryHome home;
    testsupport::LocalHttpServer server;
    // Stands in for the desktop's opener, so a test can count the calls and no file manager opens.
    testsupport::StubCommand xdgOpen { "xdg-open" };
    testsupport::SteppedClock clock;
    // Declared before the window that becomes its child, so it is destroyed after it.
    MainStandIn main;
    std::unique_ptr<CoheraAppUpdater> updater;
    std::unique_ptr<CoheraUpdatePromptWindow> window;
    int quits = 0;
};

// Looks at each child's own visible flag, not at whether it is on screen, so the answer also holds
// while the prompt window is hidden.
bool isOfferedLayout (CoheraUpdatePromptComponent& c)
{
    return ! c.downloading && c.quitAndDownloadButton.isVisible() && c.laterButton.isVisible() && ! c.progressBar.isVisible()
           && ! c.cancelButton.isVisible() && c.messageLabel.getText() == "A new version is available to download";
}
} // namespace

TEST_F (UpdatePromptTest, ADialogThatNeitherItsCloseButtonNorEscapeCloses)
{
    makePrompt();
    EXPECT_EQ (window->getName(), "Update App Window");
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isOnDesktop());
    EXPECT_FALSE (window->isOpaque());
    EXPECT_FALSE (window->isResizable());
    // Both calls on this reference go through the public virtual functions of juce::Component and
    // still reach the window's own overrides.
    auto& asComponent = static_cast<juce::Component&> (*window);
    EXPECT_EQ (asComponent.getDesktopScaleFactor(), 1.0f);
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);

    window->visibilityRequested (true);
    ASSERT_TRUE (window->isVisible());
    EXPECT_EQ (window->getBounds(), main.getLocalBounds());
    EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (354, 213, 492, 169));

    // False means that the window did not use the key, so Escape is left to whoever handles it
    // next.
    EXPECT_FALSE (asComponent.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The click is posted, so the loop has to run before the check below; checked at once, the
    // window would be visible whatever the button does.
    window->getCloseButton()->triggerClick();
    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (window->isVisible());

    // It follows the main component's size.
    main.setSize (1400, 595);
    EXPECT_EQ (window->getBounds(), main.getLocalBounds());
    EXPECT_EQ (content().getX(), (1400 - 492) / 2);

    // Later hides the prompt and must leave the updater idle, with no job started.
    content().laterButton.triggerClick();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! window->isVisible(); }));
    EXPECT_EQ (updater->getState(), TalmirAppUpdater::idle);
}

TEST_F (UpdatePromptTest, LayoutsOfTheOfferAndTheDownload)
{
    makePrompt();
    window->visibilityRequested (true);

    // The order matters: entering the download changes the prompt, and no case here brings it back
    // to the offer.
    const struct
    {
        const char* label;
        std::function<void()> enter;
        bool downloading;
        juce::Rectangle<int> message;
        juce::String text;
    } cases[] = {
        { "offered", [] {}, false, { 0, 0, 492, 84 }, "A new version is available to download" },
        { "downloading", [this] { updater->installStarted(); }, true, { 0, 0, 492, 56 }, "Downloading..." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.enter();
        auto& prompt = content();
        EXPECT_EQ (prompt.downloading, c.downloading);
        EXPECT_EQ (prompt.messageLabel.getBounds(), c.message);
        EXPECT_EQ (prompt.messageLabel.getText(), c.text);

        EXPECT_EQ (prompt.quitAndDownloadButton.isVisible(), ! c.downloading);
        EXPECT_EQ (prompt.laterButton.isVisible(), ! c.downloading);
        EXPECT_EQ (prompt.progressBar.isVisible(), c.downloading);
        EXPECT_EQ (prompt.cancelButton.isVisible(), c.downloading);

        // Both layouts are symmetrical in the 492 pixels of width: the offer's buttons leave 28 at
        // either side (274 + 190 = 464), and Cancel leaves 106 (106 + 280 = 386).
        if (c.downloading)
        {
            EXPECT_EQ (prompt.progressBar.getBounds(), juce::Rectangle<int> (44, 72, 403, 24));
            EXPECT_EQ (prompt.cancelButton.getBounds(), juce::Rectangle<int> (106, 115, 280, 49));
        }
        else
        {
            EXPECT_EQ (prompt.quitAndDownloadButton.getBounds(), juce::Rectangle<int> (28, 102, 190, 49));
            EXPECT_EQ (prompt.laterButton.getBounds(), juce::Rectangle<int> (274, 102, 190, 49));
        }
    }

    // The buttons' texts come from the translation table.
    EXPECT_EQ (content().quitAndDownloadButton.label.getText(), "Quit & Download");
    EXPECT_EQ (content().laterButton.label.getText(), "Later");
    EXPECT_EQ (content().cancelButton.label.getText(), "Cancel");
}

TEST_F (UpdatePromptTest, PaintsItsFillOutlinesAndTheDimmedMainComponent)
{
    makePrompt();
    window->visibilityRequested (true);

    auto& quit = content().quitAndDownloadButton;
    const struct
    {
        const char* label;
        bool highlighted;
        // The highlight's alpha 0x33 is a fifth of 0xff, so each channel becomes 0x28 + (0xc4 -
        // 0x28) / 5, that is 40 + 31 = 71 or 0x47.
        juce::uint32 inside;
    } cases[] = {
        { "plain", false, 0xff282828 },
        // 0x33c4c4c4 over the content's fill.
        { "highlighted", true, 0xff474747 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Sets the hover state directly, so the result does not depend on where a pointer is.
        quit.setState (c.highlighted ? juce::Button::buttonOver : juce::Button::buttonNormal);
        // Painting the content alone puts its corner at (0, 0), so the positions below are the
        // button's own bounds plus an offset, with no dimming from the window.
        const auto image = uitest::paintComponent (content());
        uitest::saveForReview (image, juce::String ("UpdatePrompt-") + c.label);

        EXPECT_TRUE (colourNear (pixel (image, 2, 2), 0xff282828)) << juce::String::toHexString (pixel (image, 2, 2));
        // The outline's line (width 2) runs along y = 3 and x = 3 inside the button at (28, 102).
        EXPECT_TRUE (colourNear (pixel (image, 28 + 95, 102 + 3), 0xffc4c4c4)) << juce::String::toHexString (pixel (image, 28 + 95, 102 + 3));
        // The left line, halfway down the button's height of 49; the check before it took the top
        // line halfway along the width of 190.
        EXPECT_TRUE (colourNear (pixel (image, 28 + 3, 102 + 24), 0xffc4c4c4)) << juce::String::toHexString (pixel (image, 28 + 3, 102 + 24));
        EXPECT_TRUE (colourNear (pixel (image, 28 + 12, 102 + 24), c.inside)) << juce::String::toHexString (pixel (image, 28 + 12, 102 + 24));
        // Outside the outline's inset, only a highlight reaches.
        EXPECT_TRUE (colourNear (pixel (image, 28 + 95, 102 + 1), c.highlighted ? 0xff474747 : 0xff282828))
            << juce::String::toHexString (pixel (image, 28 + 95, 102 + 1));
    }

    // Over the main component, the prompt dims it to half its brightness.
    quit.setState (juce::Button::buttonNormal);
    // Painting from the main component brings in the window as its child, so the dimming and the
    // content's place in the window are both in this picture.
    const auto whole = uitest::paintComponent (main);
    uitest::saveForReview (whole, "UpdatePrompt-OverTheMainComponent");
    // The content covers x from 354 to 846 and y from 213 to 382; these points lie to its left, to
    // its right and below it.
    for (const auto& at : { juce::Point<int> (10, 300), juce::Point<int> (1100, 300), juce::Point<int> (600, 580) })
        EXPECT_TRUE (colourNear (pixel (whole, at.x, at.y), 0xff0f0f0f)) << at.toString() << " " << juce::String::toHexString (pixel (whole, at.x, at.y));
    // The content's fill is opaque and comes out at its full value, so the dimming stays behind
    // it.
    EXPECT_TRUE (colourNear (pixel (whole, 354 + 2, 213 + 2), 0xff282828));

    // The download's Cancel has the same outline.
    updater->installStarted();
    const auto downloading = uitest::paintComponent (content());
    uitest::saveForReview (downloading, "UpdatePrompt-Downloading");
    EXPECT_TRUE (colourNear (pixel (downloading, 106 + 140, 115 + 3), 0xffc4c4c4));
    // Just inside the bar's left end at half its height. With no progress made, even this point
    // shows the empty bar's black.
    EXPECT_TRUE (colourNear (pixel (downloading, 44 + 2, 72 + 12), 0xff000000)) << juce::String::toHexString (pixel (downloading, 46, 84));
}

TEST_F (UpdatePromptTest, OnlyAShownPackageHidesThePromptAndQuits)
{
    // Shown, offered and quit are what is expected at the end. A refused package brings the offer
    // back, while a cancelled download hides the prompt and leaves the download's layout in it.
    const struct
    {
        const char* label;
        juce::String digest;                   // empty: the package's own
        bool cancel;
        bool shown, offered, quit;
    } cases[] = {
        { "a checked package", {}, false, false, false, true },
        { "a refused package", juce::String::repeatedString ("0", 64), false, true, true, false },
        { "a cancelled download", {}, true, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        quits = 0;
        // The case's index gives each case its own address on the server, such as
        // pkg/2/CoheraInstaller.deb, so slow serving touches just the cancelled one. The last part
        // stays the same, and with it the name on the desktop.
        const auto name = "pkg/" + juce::String (static_cast<int> (&c - cases)) + "/CoheraInstaller.deb";
        makePrompt (name, c.digest);
        if (c.cancel)
            server.serveSlowly ("/" + name, 60000);
        // The stub's list grows from case to case, so the check below compares with the count
        // before this one.
        const auto calls = xdgOpen.getCalls().size();

        window->visibilityRequested (true);
        ASSERT_TRUE (acceptOffer());

        if (c.cancel)
        {
            const auto package = home.getHome().getChildFile ("Desktop/CoheraInstaller.deb");
            // Cancelling is to hit a download that has begun, which the file on the desktop shows.
            // The second condition ends the wait if the job finishes without ever making the file.
            while (! package.existsAsFile() && updater->getState() != TalmirAppUpdater::idle)
            {
                updater->useTimeSlice();
                testsupport::runMessageLoopFor (20);
            }
            content().cancelButton.triggerClick();
            // The posted click has to reach the updater before runJob steps on; otherwise the job
            // could go on downloading.
            ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return updater->getState() == TalmirAppUpdater::cancelling; }));
        }

        ASSERT_TRUE (runJob());
        // The end is posted; the quit after it is posted again.
        testsupport::runMessageLoopUntil ([&] { return window->isVisible() == c.shown && quits == (c.quit ? 1 : 0); });
        // Gives a second quit, or a late change of visibility, time to arrive and fail the checks
        // below.
        testsupport::runMessageLoopFor (50);

        EXPECT_EQ (window->isVisible(), c.shown);
        EXPECT_EQ (isOfferedLayout (content()), c.offered);
        EXPECT_EQ (content().progress, 0.0);
        EXPECT_EQ (quits, c.quit ? 1 : 0);
        EXPECT_EQ (xdgOpen.getCalls().size(), calls + (c.quit ? 1 : 0));
        // All cases save under this name; a file left over would end the next cancelled case's
        // wait before its download began.
        home.getHome().getChildFile ("Desktop/CoheraInstaller.deb").deleteFile();
    }
}

TEST_F (UpdatePromptTest, ShownAgainAfterAJobStartedItOffersTheUpdateWithTheBarAtZero)
{
    makePrompt();
    window->visibilityRequested (true);
    ASSERT_TRUE (acceptOffer());

    // The prompt must follow in the same call, as no message loop runs before the check.
    updater->progress.set (0.5);
    EXPECT_EQ (content().progress, 0.5);

    // Nothing steps the job between hiding and showing, so it is the showing itself that must
    // restore the offer and clear the bar from 0.5 to 0.
    window->visibilityRequested (false);
    window->visibilityRequested (true);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (isOfferedLayout (content()));
    EXPECT_EQ (content().progress, 0.0);
    EXPECT_EQ (content().quitAndDownloadButton.getBounds(), juce::Rectangle<int> (28, 102, 190, 49));
}
