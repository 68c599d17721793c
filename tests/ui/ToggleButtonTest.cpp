#include "UiImages.h"

#include <support/MessageLoop.h>
#include <ui/widgets/ToggleButton.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

std::unique_ptr<juce::Drawable> whiteSquare()
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon->setPath (square);
    icon->setFill (juce::Colour (0xffffffff));
    return icon;
}

struct Press
{
    explicit Press (ToggleButton& b) : button (b)
    {
        button.setSize (40, 40);
        button.setVisible (true);
        tappedConnection = button.tapped.connect ([this] { tapped.push_back (elapsed()); });
        heldConnection = button.held.connect ([this] { held.push_back (elapsed()); });
        button.onClick = [this] { ++clicks; };
    }

    double elapsed() const { return juce::Time::getMillisecondCounterHiRes() - start; }

    /** Presses for ms with the message loop running; releases inside or (after a drag) outside. */
    void run (int ms, bool releaseOutside = false)
    {
        const auto inside = uitest::mouseEventAt (button, { 20.0f, 20.0f });
        const auto outside = uitest::mouseEventAt (button, { 120.0f, 20.0f });
        start = juce::Time::getMillisecondCounterHiRes();
        button.mouseDown (inside);
        testsupport::runMessageLoopFor (ms);

        if (releaseOutside)
        {
            static_cast<juce::Component&> (button).mouseDrag (outside);
            button.mouseUp (outside);
        }
        else
        {
            button.mouseUp (inside);
        }
    }

    ToggleButton& button;
    double start = 0.0;
    std::vector<double> tapped, held;
    int clicks = 0;
    sigslot::scoped_connection tappedConnection, heldConnection;
};

TEST (ToggleButton, TapOnlyIsTheDefaultAndNeverHolds)
{
    ToggleButton button (juce::Colour (0xff68cd57), juce::Colour (0xff3d3d3d), nullptr);
    EXPECT_EQ (button.pressMode, ToggleButton::tapOnly);

    Press press (button);
    press.run (900);
    EXPECT_TRUE (press.held.empty());
    ASSERT_EQ (press.tapped.size(), 1u);
    EXPECT_GE (press.tapped[0], 900.0);   // on release
    EXPECT_FALSE (button.getToggleState());   // the owner toggles, not the button
}

TEST (ToggleButton, ShortPressInHoldModeTaps)
{
    ToggleButton button ({}, {}, nullptr);
    button.pressMode = ToggleButton::tapOrHold;
    Press press (button);

    press.run (300);
    EXPECT_TRUE (press.held.empty());
    EXPECT_EQ (press.tapped.size(), 1u);
}

TEST (ToggleButton, LongPressInHoldModeHoldsOnceAndDoesNotTap)
{
    ToggleButton button ({}, {}, nullptr);
    button.pressMode = ToggleButton::tapOrHold;
    Press press (button);

    press.run (700);
    ASSERT_EQ (press.held.size(), 1u);
    // The framework's timer thread may fire a timer started after an idle spell up to 100 ms early.
    EXPECT_GE (press.held[0], 500.0 - 105.0);
    EXPECT_LE (press.held[0], 500.0 + 80.0);
    EXPECT_TRUE (press.tapped.empty());

    // The next press starts its own 500 ms.
    press.held.clear();
    press.run (300);
    testsupport::runMessageLoopFor (400);
    EXPECT_TRUE (press.held.empty());
    EXPECT_EQ (press.tapped.size(), 1u);
}

TEST (ToggleButton, ReleaseOutsideStillTaps)
{
    ToggleButton button ({}, {}, nullptr);
    Press press (button);

    press.run (50, true);
    EXPECT_EQ (press.tapped.size(), 1u);
    EXPECT_EQ (press.clicks, 0);   // the framework delivers no click for it
}

TEST (ToggleButton, RimShowsTheStateAndTheIconSitsInTheDisc)
{
    ToggleButton button (juce::Colour (0xff68cd57), juce::Colour (0xff3d3d3d), whiteSquare());
    button.setSize (40, 40);
    EXPECT_TRUE (button.isOpaque());

    auto image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 0, 0), 0xff171717u);    // background outside the rim
    EXPECT_EQ (pixel (image, 1, 20), 0xff3d3d3du);   // the rim, off
    EXPECT_EQ (pixel (image, 20, 20), 0xffffffffu);  // the icon fitted into (4, 4, 32, 32)
    EXPECT_EQ (pixel (image, 5, 20), 0xffffffffu);

    button.setToggleState (true, juce::dontSendNotification);
    image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 1, 20), 0xff68cd57u);
    uitest::saveForReview (image, "ToggleButton-On");

    // An inset beyond half the inner disc leaves no room for the icon: the disc's gradient shows.
    button.iconInset = 17;
    image = uitest::paintComponent (button);
    const auto centre = image.getPixelAt (20, 20);
    EXPECT_LT (centre.getRed(), 0x43);
    EXPECT_GT (centre.getRed(), 0x2c);
}
} // namespace
