/*
 * Drives the quit prompt with an ApplicationSettings and a QuitHandler as the program has them,
 * then reads back the stored close action, the requests heard and whether the prompt is still
 * shown. Other tests pin its layout and look at single pixels of its buttons. The About box is
 * checked the same way, by painting it into an image and searching rows for bright pixels.
 */
#include <app/shell/AboutBox.h>
#include <app/shell/Localisation.h>
#include <app/shell/QuitPromptWindow.h>
#include <ui/widgets/TalmirLookAndFeel.h>

#include <support/MessageLoop.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using CloseAction = ApplicationSettings::CloseActionType;

// Members are built in the order they stand and destroyed in reverse. The translations come first,
// the temporary home exists before the settings are constructed, and the prompt, which is given
// the addresses of settings and handler, comes after both and goes before them.
class QuitPromptTest : public testing::Test
{
protected:
    QuitPromptTest()
    {
        quitHandler.quitRequested.connect ([this] { heard += "quit "; });
        quitHandler.hideToTrayRequested.connect ([this] { heard += "hide "; });
    }

    // JUCE keeps the current mappings for the whole process, so they are removed here to keep
    // later tests from inheriting the English texts.
    ~QuitPromptTest() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    // The comma operator drops what loadLocalisation yields and stores true; the member exists to
    // run the call at this point of construction.
    bool translated = (loadLocalisation ("en"), true);   // before the buttons take their texts
    testsupport::TemporaryHome home;
    ApplicationSettings settings;
    QuitHandler quitHandler { &settings.closeAction };
    QuitPromptWindow prompt { &settings, &quitHandler };
    QuitPromptComponent& component = prompt.component;
    std::string heard;
};
} // namespace

TEST_F (QuitPromptTest, OpensWithAskEachTimeOn)
{
    // Switched off first, so the check below passes only if showing the prompt switches it on
    // again.
    component.askEachTimeToggle.setToggleState (false, juce::dontSendNotification);
    prompt.isShown.set (true);
    EXPECT_TRUE (component.askEachTimeToggle.getToggleState());
}

TEST_F (QuitPromptTest, ButtonsStoreTheAnswerOnlyWhenAskingIsOff)
{
    const struct
    {
        const char* label;
        bool askAgain;
        bool runInBackground;
        CloseAction expectedAction;
        const char* expectedHeard;
        bool shownAfter;
    } cases[] = {
        { "background, remember", false, true, CloseAction::minimise, "hide ", false },
        { "background, ask again", true, true, CloseAction::ask, "hide ", false },
        { "quit, remember", false, false, CloseAction::quit, "quit ", true },   // the program quits; the prompt stays
        { "quit, ask again", true, false, CloseAction::ask, "quit ", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Starting from ask makes the "ask again" rows meaningful: a click that stored its answer
        // anyway would leave minimise or quit here.
        settings.closeAction.set (CloseAction::ask);
        heard.clear();
        prompt.isShown.set (true);
        // Must follow isShown.set (true), because showing the prompt turns the toggle on and would
        // undo a false set earlier.
        component.askEachTimeToggle.setToggleState (c.askAgain, juce::dontSendNotification);

        (c.runInBackground ? component.runInBackgroundButton : component.quitButton).triggerClick();
        // triggerClick() posts the click as a message instead of calling the button at once, so
        // the loop has to run before any result can be read.
        testsupport::runMessageLoopFor (20);

        EXPECT_EQ (settings.closeAction.get(), c.expectedAction);
        EXPECT_EQ (heard, c.expectedHeard);
        EXPECT_EQ (prompt.isShown.get(), c.shownAfter);
        // The quit rows leave the prompt shown, so it is hidden here to give the next row a fresh
        // opening.
        prompt.isShown.set (false);
    }
}

TEST_F (QuitPromptTest, ItsCloseButtonOnlyClearsIsShown)
{
    prompt.isShown.set (true);
    prompt.closeButtonPressed();

    EXPECT_FALSE (prompt.isShown.get());
    EXPECT_EQ (settings.closeAction.get(), CloseAction::ask);
    EXPECT_EQ (heard, "");
}

TEST_F (QuitPromptTest, Layout)
{
    EXPECT_EQ (prompt.getWidth(), 501);
    EXPECT_EQ (prompt.getHeight(), 239);
    // The first button ends at 30 + 213 = 243, which leaves a gap of 11 before the second starts
    // at 254.
    EXPECT_EQ (component.runInBackgroundButton.getBounds(), juce::Rectangle<int> (30, 91, 213, 42));
    EXPECT_EQ (component.quitButton.getBounds(), juce::Rectangle<int> (254, 91, 213, 42));
    // 58 is twice the left inset of 29, so the toggle keeps the same margin on the right.
    EXPECT_EQ (component.askEachTimeToggle.getBounds(), juce::Rectangle<int> (29, 155, component.getWidth() - 58, 22));
    EXPECT_EQ (component.quitButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff282828));
    EXPECT_EQ (component.quitButton.getButtonText(), "Quit COHERA");
}

TEST_F (QuitPromptTest, BothButtonsAreDrawnOutlined)
{
    LocalProperty<juce::String> language { "en" };
    TalmirLookAndFeel lookAndFeel { language };
    component.setLookAndFeel (&lookAndFeel);

    for (auto* button : { &component.runInBackgroundButton, &component.quitButton })
    {
        SCOPED_TRACE (button->getButtonText());
        // The snapshot is cut to the button's bounds, so (0, 0) in the image is the button's own
        // top left corner. Taking it from the parent includes whatever the component paints behind
        // the button.
        const auto image = component.createComponentSnapshot (button->getBounds(), false);
        const int middle = image.getHeight() / 2;

        // A grey edge one pixel wide on every side, then the button's own fill.
        for (const auto& edge : { juce::Point<int> (0, middle), juce::Point<int> (image.getWidth() - 1, middle),
                                  juce::Point<int> (image.getWidth() / 2, 0), juce::Point<int> (image.getWidth() / 2, image.getHeight() - 1) })
        {
            // Smoothing may blend the outer column a little.
            const auto pixel = image.getPixelAt (edge.x, edge.y);
            EXPECT_NEAR (pixel.getRed(), 0xaa, 4) << edge.toString();
            EXPECT_EQ (pixel.getRed(), pixel.getGreen());
            EXPECT_EQ (pixel.getRed(), pixel.getBlue());
        }

        // Two pixels in is past the edge and any column blended with it. The whole ARGB value is
        // compared, so the fill must also be opaque.
        EXPECT_EQ (image.getPixelAt (2, middle).getARGB(), 0xff282828u);
    }

    // lookAndFeel is a local and is destroyed before the fixture's component, so the component has
    // to let go of it first.
    component.setLookAndFeel (nullptr);
}

TEST (AboutBox, StripsFromTheTop)
{
    AboutBox box;
    box.sendLookAndFeelChange();
    ASSERT_TRUE (box.hasLogo());
    EXPECT_EQ (box.getWidth(), 260);
    EXPECT_EQ (box.getHeight(), 165);
    EXPECT_EQ (box.getReleaseNotesLink().getBounds(), juce::Rectangle<int> (0, 80, 260, 20));
    EXPECT_TRUE (box.getReleaseNotesLink().getURL().toString (false).endsWith ("/notes/cohera/"));

    // Painted on black: the logo fills rows 0-50, the version text 60-80, the copyright 120-150, and
    // the gaps between stay empty.
    juce::Image image (juce::Image::ARGB, 260, 165, true);
    {
        // The inner block ends the Graphics before the image is read, so the drawing is finished
        // by then.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        box.paintEntireComponent (g, false);
    }

    // One pixel brighter than 0.2 is enough to count the row as painted; fainter traces on the
    // black ground are ignored.
    auto rowHasInk = [&image] (int y) {
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                return true;
        return false;
    };
    // The upper bound is exclusive: (51, 60) looks at rows 51 to 59, and (151, 165) runs to the
    // last row, 164.
    auto anyInk = [&] (int from, int to) {
        for (int y = from; y < to; ++y)
            if (rowHasInk (y))
                return true;
        return false;
    };

    EXPECT_TRUE (anyInk (0, 50));
    EXPECT_FALSE (anyInk (51, 60));
    EXPECT_TRUE (anyInk (60, 80));
    EXPECT_TRUE (anyInk (120, 150));
    EXPECT_FALSE (anyInk (151, 165));

}
