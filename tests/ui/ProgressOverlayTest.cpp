/*
 * Drives a ProgressOverlay through its properties and checks what its box then shows, calls and
 * paints. A test builds an overlay, sets a record, a progress or the bar's visibility, and reads
 * the result back from the box's own labels, bar and button, or from pixels of a painted image.
 * Clicks reach the box and the button as made-up mouse events, so no window is needed. The message
 * loop runs only where a click is triggered asynchronously.
 */
#include "UiImages.h"

#include <app/shell/InterfaceFonts.h>
#include <support/MessageLoop.h>
#include <ui/widgets/ProgressOverlay.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

// Returns a fresh record with the texts, fonts, colours and button filled in and both callbacks
// left empty. Tests copy it and change one or two fields, so a difference in the result comes from
// those fields alone.
ProgressLookAndFeel exportRecord()
{
    ProgressLookAndFeel r;
    r.title = "Exporting";
    r.titleFont = getUIFont (20.0f, 1);
    r.titleColour = juce::Colour (0xffffffff);
    r.message = "Pad 3";
    r.messageFont = getUIFont (16.0f, 0);
    r.messageColour = juce::Colour (0xffd9d9d9);
    r.barBackgroundColour = juce::Colour (0xff3d3d3d);
    r.barColour = juce::Colour (0xff68cd57);
    r.backgroundColour = juce::Colour (0xff282828);
    r.cornerSize = 10.0f;
    r.showButton = true;
    r.buttonText = "Cancel";
    r.buttonTextColour = juce::Colour (0xffffffff);
    r.buttonColour = juce::Colour (0xffc82a1d);
    return r;
}

TEST (ProgressOverlay, FreshOverlayShowsNothingButTheBox)
{
    ProgressOverlay overlay;
    auto& box = overlay.getBox();

    EXPECT_EQ (box.getWidth(), 400);
    EXPECT_EQ (box.getHeight(), 126);
    EXPECT_FALSE (box.getTitleLabel().isVisible());
    EXPECT_FALSE (box.getMessageLabel().isVisible());
    EXPECT_FALSE (box.getButton().isVisible());
    EXPECT_FALSE (box.getProgressBar().isVisible());
    // -1 lies outside the 0 to 1 range of a share of work done, so it can't be mistaken for a job
    // that stands at its start.
    EXPECT_EQ (overlay.progress.get(), -1.0);
}

TEST (ProgressOverlay, BarShowsTheProgressSetWhileItWasHidden)
{
    ProgressOverlay overlay;
    // The order matters: the value is set while the bar is still hidden, and showing the bar must
    // pick it up without a second set. The later 0.75 covers the other path, a change while the
    // bar is visible.
    overlay.progress.set (0.5);
    overlay.barVisible.set (true);

    EXPECT_TRUE (overlay.getBox().getProgressBar().isVisible());
    EXPECT_EQ (overlay.getBox().getBarValue(), 0.5);

    overlay.progress.set (0.75);
    EXPECT_EQ (overlay.getBox().getBarValue(), 0.75);
}

TEST (ProgressOverlay, RecordSetsTheBoxUp)
{
    ProgressOverlay overlay;
    overlay.lookAndFeel.set (exportRecord());
    auto& box = overlay.getBox();

    EXPECT_TRUE (box.getTitleLabel().isVisible());
    EXPECT_EQ (box.getTitleLabel().getText(), "Exporting");
    EXPECT_EQ (box.getTitleLabel().findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
    EXPECT_TRUE (box.getMessageLabel().isVisible());
    EXPECT_TRUE (box.getButton().isVisible());
    EXPECT_EQ (box.getButton().getButtonText(), "Cancel");
    EXPECT_EQ (box.getButton().findColour (juce::TextButton::buttonColourId).getARGB(), 0xffc82a1du);
    EXPECT_EQ (box.getProgressBar().findColour (juce::ProgressBar::foregroundColourId).getARGB(), 0xff68cd57u);

    // The layout of a 400 x 126 box.
    EXPECT_EQ (box.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 16, 400, (int) std::lround (getUIFont (20.0f, 1).getHeight())));
    EXPECT_EQ (box.getMessageLabel().getBounds(), juce::Rectangle<int> (0, 44, 400, 20));
    // The message ends at 44 + 20 = 64 and the bar follows 5 px lower, with 7 px free on either
    // side: 7 + 386 + 7 = 400. The bounds are laid out even though barVisible was not set here.
    EXPECT_EQ (box.getProgressBar().getBounds(), juce::Rectangle<int> (7, 69, 386, 28));
    EXPECT_EQ (box.getButton().getBounds(), juce::Rectangle<int> (130, 88, 139, 26));

    // Without a message the bar moves up.
    auto noMessage = exportRecord();
    // An empty text hides its label and frees its place: the bar takes the message's top at 44 and
    // is inset by 10 px, 10 + 380 + 10 = 400.
    noMessage.message = {};
    overlay.lookAndFeel.set (noMessage);
    EXPECT_FALSE (box.getMessageLabel().isVisible());
    EXPECT_EQ (box.getProgressBar().getBounds(), juce::Rectangle<int> (10, 44, 380, 28));
}

TEST (ProgressOverlay, IdenticalRecordIsNotStoredAgain)
{
    ProgressOverlay overlay;
    int stored = 0;
    // Declared after the counter and the overlay, so it is destroyed first and the signal can't
    // reach a counter that is gone.
    sigslot::scoped_connection c = overlay.lookAndFeel.changed.connect ([&] (const ProgressLookAndFeel&) { ++stored; });

    overlay.lookAndFeel.set (exportRecord());
    overlay.lookAndFeel.set (exportRecord());
    EXPECT_EQ (stored, 1);

    // One differing field is enough for a record to count as new and be announced.
    auto other = exportRecord();
    other.cornerSize = 0.0f;
    overlay.lookAndFeel.set (other);
    EXPECT_EQ (stored, 2);
}

// Two jobs can look the same and still need different callbacks. Were records compared by texts
// and colours alone, the second would be dropped as identical and its clicks would run the first
// job's functions.
TEST (ProgressOverlay, SecondJobWithEqualTextsCallsItsOwnCallbacks)
{
    ProgressOverlay overlay;
    auto& box = overlay.getBox();
    box.setVisible (true);

    int firstButton = 0, firstClick = 0, secondButton = 0, secondClick = 0;

    auto first = exportRecord();
    first.onButton = [&] { ++firstButton; };
    first.onClick = [&] { ++firstClick; };
    overlay.lookAndFeel.set (first);

    auto second = exportRecord();
    second.onButton = [&] { ++secondButton; };
    second.onClick = [&] { ++secondClick; };
    overlay.lookAndFeel.set (second);

    box.getButton().triggerClick();
    // triggerClick only posts the click, so the loop has to run before the button's counter can
    // change. The mouseUp after it is a plain call and takes effect at once.
    testsupport::runMessageLoopFor (50);
    box.mouseUp (uitest::mouseEventAt (box, { 10.0f, 10.0f }));

    EXPECT_EQ (firstButton, 0);
    EXPECT_EQ (firstClick, 0);
    EXPECT_EQ (secondButton, 1);
    EXPECT_EQ (secondClick, 1);

    // A job without callbacks after one with them: nothing of the earlier job is called.
    overlay.lookAndFeel.set (exportRecord());
    box.mouseUp (uitest::mouseEventAt (box, { 10.0f, 10.0f }));
    EXPECT_EQ (secondClick, 1);
}

TEST (ProgressOverlay, ButtonAndBoxClicksAreSeparate)
{
    ProgressOverlay overlay;
    auto& box = overlay.getBox();
    int buttonCalls = 0, clickCalls = 0;

    auto record = exportRecord();
    record.onButton = [&] { ++buttonCalls; };
    record.onClick = [&] { ++clickCalls; };
    overlay.lookAndFeel.set (record);

    auto& button = box.getButton();
    button.setVisible (true);
    box.setVisible (true);
    const auto onButton = uitest::mouseEventAt (button, { 10.0f, 10.0f });
    // juce::Button declares its mouse handlers protected, while juce::Component has them public;
    // going through the base reference makes the call legal and still reaches the button's
    // override.
    static_cast<juce::Component&> (button).mouseDown (onButton);
    static_cast<juce::Component&> (button).mouseUp (onButton);
    EXPECT_EQ (buttonCalls, 1);
    // A click on the button must not count as a click on the box that holds it.
    EXPECT_EQ (clickCalls, 0);

    box.mouseUp (uitest::mouseEventAt (box, { 5.0f, 5.0f }));
    EXPECT_EQ (buttonCalls, 1);
    EXPECT_EQ (clickCalls, 1);

    // Pressed on the box, released outside it: no click.
    box.setBounds (0, 0, 300, 126);
    // The points lie left of, below and right of the 300 x 126 box: x = -4, y = 130 and x = 301.
    // The last is outside only because the box was just narrowed from 400.
    for (const auto outside : { juce::Point<float> (-4.0f, 5.0f), juce::Point<float> (5.0f, 130.0f), juce::Point<float> (301.0f, 60.0f) })
    {
        SCOPED_TRACE (outside.toString());
        box.mouseUp (uitest::mouseEventAt (box, outside));
        EXPECT_EQ (clickCalls, 1);
    }

    // Empty functions are simply not called.
    overlay.lookAndFeel.set (exportRecord());
    box.mouseUp (uitest::mouseEventAt (box, { 5.0f, 5.0f }));
    EXPECT_EQ (clickCalls, 1);
}

TEST (ProgressOverlay, CornerSizeShapesTheBox)
{
    ProgressOverlay overlay;
    auto record = exportRecord();
    record.showButton = false;

    record.cornerSize = 0.0f;
    overlay.lookAndFeel.set (record);
    auto image = uitest::paintComponent (overlay.getBox());
    EXPECT_EQ (pixel (image, 0, 0), 0xff282828u);

    record.cornerSize = 10.0f;
    overlay.lookAndFeel.set (record);
    image = uitest::paintComponent (overlay.getBox());
    // With a radius of 10 the corner pixel stays fully transparent. (10, 10) is already inside the
    // curve, and (0, 63) is halfway down the left edge, where the side is straight again.
    EXPECT_EQ (pixel (image, 0, 0), 0u);
    EXPECT_EQ (pixel (image, 10, 10), 0xff282828u);
    EXPECT_EQ (pixel (image, 0, 63), 0xff282828u);
}

TEST (ProgressOverlay, DarkensTheWindowAndPlacesTheBox)
{
    ProgressOverlay overlay;
    overlay.setSize (800, 500);
    // These bounds centre the box in the 800 x 500 overlay: (800 - 400) / 2 = 200 and (500 - 126)
    // / 2 = 187.
    overlay.contentBounds.set ({ 200, 187, 400, 126 });
    EXPECT_EQ (overlay.getBox().getBounds(), juce::Rectangle<int> (200, 187, 400, 126));

    overlay.lookAndFeel.set (exportRecord());
    overlay.progress.set (0.4);
    overlay.barVisible.set (true);

    const auto image = uitest::paintComponent (overlay);
    // Outside the box the overlay paints black at alpha 0xcc, which is 204 of 255 or 80 %.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 5, 5), 0xcc000000u));
    // In the box's own coordinates this is (200, 15), one row above the title label's top at 16,
    // so no text can colour it.
    EXPECT_EQ (pixel (image, 400, 200 + 2), 0xff282828u);
    uitest::saveForReview (image, "ProgressOverlay");
}
} // namespace
