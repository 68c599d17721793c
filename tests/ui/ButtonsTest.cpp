#include "UiImages.h"

#include <support/MessageLoop.h>
#include <ui/widgets/ChannelButton.h>
#include <ui/widgets/CircledButton.h>
#include <ui/widgets/ClearButton.h>
#include <ui/widgets/CloseButton.h>
#include <ui/widgets/ColouredDrawableButton.h>
#include <ui/widgets/InfoButton.h>
#include <ui/widgets/MinimiseButton.h>
#include <ui/widgets/RecolouredImages.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

/** A filled square of side 10 in colour. */
std::unique_ptr<juce::Drawable> squareIcon (juce::Colour colour)
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon->setPath (square);
    icon->setFill (colour);
    return icon;
}

TEST (ChannelButton, TileFillsTheBoundsWithoutAnOutline)
{
    ChannelButton button (20);
    button.setSize (80, 40);
    button.setFillColour (juce::Colour (0xff3d8ae4));

    const auto image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 40, 1), 0xff3d8ae4u);
    EXPECT_EQ (pixel (image, 1, 20), 0xff3d8ae4u);
    EXPECT_TRUE (button.isOpaque());
    uitest::saveForReview (image, "ChannelButton-NoOutline");
}

TEST (ChannelButton, OutlineIsATwoPixelRingAroundAnInsetTile)
{
    ChannelButton button (20);
    button.setSize (80, 40);
    button.setFillColour (juce::Colour (0xff3d8ae4));
    button.setOutlineColour (juce::Colour (0xffc71a31));
    button.setImage (squareIcon (juce::Colour (0xffffffff)));

    const auto image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 0, 20), 0xffc71a31u);    // the ring
    EXPECT_EQ (pixel (image, 1, 20), 0xffc71a31u);
    EXPECT_EQ (pixel (image, 40, 1), 0xffc71a31u);
    EXPECT_EQ (pixel (image, 2, 20), 0xff3d8ae4u);    // the tile starts 2 px in
    EXPECT_EQ (pixel (image, 12, 20), 0xff3d8ae4u);
    EXPECT_EQ (pixel (image, 40, 20), 0xffffffffu);   // the icon, in its 20 px square at (30, 10)
    EXPECT_EQ (pixel (image, 31, 11), 0xffffffffu);
    EXPECT_EQ (pixel (image, 29, 20), 0xff3d8ae4u);
    EXPECT_EQ (pixel (image, 40, 30), 0xff3d8ae4u);
    uitest::saveForReview (image, "ChannelButton-Outline");
}

TEST (ChannelButton, CornerFollowsTheHeight)
{
    // A corner of 10 % of the height: a 100 px high tile leaves its corner pixel clear, a 10 px one
    // (1 px corner) covers most of it.
    const auto cornerAlpha = [] (int h)
    {
        ChannelButton button (0);
        button.setSize (100, h);
        button.setFillColour (juce::Colour (0xffffffff));
        return uitest::paintComponent (button).getPixelAt (0, 0).getAlpha();
    };

    EXPECT_EQ (cornerAlpha (100), 0);
    EXPECT_GT (cornerAlpha (10), 0x80);
}

TEST (ChannelButton, BackgroundDecidesOpacity)
{
    ChannelButton button (10);
    button.setBackgroundColour (juce::Colour (0x00000000));
    EXPECT_FALSE (button.isOpaque());
    button.setBackgroundColour (juce::Colour (0xff000000));
    EXPECT_TRUE (button.isOpaque());
}

TEST (ChannelButton, PressedTileIsDarkened)
{
    ChannelButton button (0);
    button.setSize (40, 40);
    button.setFillColour (juce::Colour (0xff8c8c8c));

    auto image = uitest::blankImage (40, 40);
    juce::Graphics g (image);
    button.paintButton (g, false, true);
    EXPECT_EQ (pixel (image, 20, 20), 0xff646464u);   // 0x8c / 1.4, truncated
}

TEST (ClearButton, StrokesAtAlphaCC)
{
    ClearButton button;
    button.setSize (40, 40);
    button.colour.set (juce::Colour (0xff3d8ae4));

    const auto image = uitest::paintComponent (button);
    // Both strokes cross in the middle; the diagonal from (d, d) passes (12, 12), the other (28, 12).
    for (const auto& p : { juce::Point<int> (20, 20), juce::Point<int> (12, 12), juce::Point<int> (28, 12), juce::Point<int> (12, 28) })
        EXPECT_TRUE (uitest::colourNear (pixel (image, p.x, p.y), 0xcc3d8ae4u)) << p.toString();

    EXPECT_EQ (pixel (image, 20, 4), 0u);
    EXPECT_EQ (pixel (image, 2, 2), 0u);
    EXPECT_FALSE (button.isOpaque());
    uitest::saveForReview (image, "ClearButton");
}

TEST (ClearButton, OnlyANewColourRepaints)
{
    /** Counts the repaints the component asks for. */
    struct RepaintCounter : juce::CachedComponentImage
    {
        explicit RepaintCounter (int& n) : count (n) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}
        int& count;
    };

    ClearButton button;
    button.setSize (40, 40);
    button.setVisible (true);
    int repaints = 0;
    button.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;   // installing the counter repaints once

    button.colour.set (juce::Colour (0xff424242));   // the colour it starts with
    EXPECT_EQ (repaints, 0);

    button.colour.set (juce::Colour (0xff3d8ae4));
    EXPECT_GT (repaints, 0);

    repaints = 0;
    button.colour.set (juce::Colour (0xff3d8ae4));
    EXPECT_EQ (repaints, 0);
    button.setCachedComponentImage (nullptr);
}

TEST (WindowButtons, CloseAndMinimiseAreWhiteGlyphs)
{
    CloseButton close;
    close.setSize (14, 14);
    auto image = uitest::paintComponent (close);
    EXPECT_EQ (pixel (image, 7, 7), 0xffffffffu);
    EXPECT_EQ (pixel (image, 7, 1), 0u);

    MinimiseButton minimise;
    minimise.setSize (14, 14);
    image = uitest::paintComponent (minimise);
    EXPECT_EQ (pixel (image, 6, 11), 0xffffffffu);   // the bar is 2 px thick around y = 11.5
    EXPECT_EQ (pixel (image, 6, 5), 0u);
}

TEST (ColouredDrawableButton, TransparentShapeColourDrawsNoShape)
{
    ColouredDrawableButton button ("Mute", juce::Colour (0xff262626), 1);
    button.setSize (40, 40);
    button.setShapeColours (juce::Colour (0x00000000), juce::Colour (0xffc71a31));
    button.setToggleState (true, juce::dontSendNotification);

    auto image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 20, 20), 0xff262626u);
    EXPECT_TRUE (button.isOpaque());

    button.setShapeColours (juce::Colour (0xff404243), juce::Colour (0xffc71a31));
    image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 20, 20), 0xffc71a31u);   // toggled on: the on colour
    EXPECT_EQ (pixel (image, 1, 1), 0xff262626u);     // outside the ellipse the tile shows

    button.setToggleState (false, juce::dontSendNotification);
    image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 20, 20), 0xff404243u);
    uitest::saveForReview (image, "ColouredDrawableButton");
}

TEST (ColouredDrawableButton, EdgeIndentFollowsTheLargerSide)
{
    ColouredDrawableButton button ("", juce::Colour (0xff262626), 0);
    button.setSize (36, 20);
    EXPECT_EQ (button.getEdgeIndent(), 5);   // 0.125 x 36 = 4.5, halves away from zero
    button.setSize (80, 20);
    EXPECT_EQ (button.getEdgeIndent(), 10);

    // A new proportion lays the image out at once: the strips' 26 px switches at 0.25.
    button.setEdgeIndentProportion (0.25f);
    EXPECT_EQ (button.getEdgeIndent(), 20);
    button.setSize (26, 26);
    EXPECT_EQ (button.getEdgeIndent(), 7);   // 6.5
}

TEST (ColouredDrawableButton, HeldButtonRepeatsOnItsTimers)
{
    ColouredDrawableButton button ("Gain up", juce::Colour (0xff262626), 0);
    button.setRepeatWhileHeld();
    button.setSize (30, 30);
    button.setVisible (true);

    // Each click with its time since the press and the repeat period running when it came.
    struct Click
    {
        double ms;
        int period;
    };
    std::vector<Click> clicks;
    constexpr size_t heldRepeats = 13;
    const auto event = uitest::mouseEventAt (button, { 15.0f, 15.0f });
    double pressTime = 0.0;
    button.onClick = [&]
    {
        clicks.push_back ({ juce::Time::getMillisecondCounterHiRes() - pressTime, button.getRepeatIntervalMs() });
        // Let go in the click of the last repeat wanted, so that no repeat waits behind the release.
        if (clicks.size() == heldRepeats)
            button.mouseUp (event);
    };

    pressTime = juce::Time::getMillisecondCounterHiRes();
    button.mouseDown (event);
    EXPECT_EQ (button.getRepeatIntervalMs(), 0) << "the hold delay runs first";
    // A loaded machine delays timers: the wait has room.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return clicks.size() > heldRepeats; }, 20000));
    testsupport::runMessageLoopFor (200);

    // The release adds the click of the press, and the repeats stop.
    ASSERT_EQ (clicks.size(), heldRepeats + 1);
    EXPECT_EQ (clicks.back().period, 0);
    EXPECT_EQ (button.getRepeatIntervalMs(), 0);

    // 300 ms hold delay, then every 140 ms; after the tenth repeat every 60 ms.
    for (size_t i = 0; i < heldRepeats; ++i)
        EXPECT_EQ (clicks[i].period, i < 10 ? 140 : 60) << "repeat " << i + 1;

    // Timers come late on a loaded machine, never much early: the framework's timer thread may fire a
    // timer started after an idle spell up to 100 ms early, so the first repeat gets that much room;
    // the following ones are timed from it.
    const double early = 105.0, spacing = 40.0;
    EXPECT_GE (clicks[0].ms, 300.0 + 140.0 - early);
    for (size_t i = 1; i < heldRepeats; ++i)
        EXPECT_GE (clicks[i].ms - clicks[i - 1].ms, (i <= 10 ? 140.0 : 60.0) - spacing) << "repeat " << i + 1;
}

TEST (ColouredDrawableButton, WithoutRepeatAPressClicksOnceOnRelease)
{
    ColouredDrawableButton button ("", juce::Colour (0xff262626), 0);
    button.setSize (30, 30);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    const auto event = uitest::mouseEventAt (button, { 15.0f, 15.0f });
    button.mouseDown (event);
    testsupport::runMessageLoopFor (600);
    EXPECT_EQ (clicks, 0);
    button.mouseUp (event);
    EXPECT_EQ (clicks, 1);
}

TEST (CircledButton, RingShowsTheToggleState)
{
    CircledButton button (squareIcon (juce::Colour (0xff3d8ae4)), { 0, 0 });
    button.setSize (40, 40);

    auto image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 1, 20), 0xff000000u);
    EXPECT_EQ (pixel (image, 20, 20), 0xff3d8ae4u);   // icon fitted into (9, 9, 22, 22)

    button.setToggleState (true, juce::dontSendNotification);
    image = uitest::paintComponent (button);
    EXPECT_EQ (pixel (image, 1, 20), 0xffffffffu);
    EXPECT_EQ (pixel (image, 20, 5), 0u);             // between the rings and the icon
    uitest::saveForReview (image, "CircledButton-On");
}

TEST (InfoButton, DrawsItsGlyph)
{
    InfoButton button;
    button.setSize (17, 16);
    const auto image = uitest::paintComponent (button);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 17; ++x)
            lit += image.getPixelAt (x, y).getAlpha() > 0x80 ? 1 : 0;
    EXPECT_GT (lit, 20);
}

TEST (RecolouredImages, BlackPartsTakeTheStateColours)
{
    juce::DrawableButton button ("", juce::DrawableButton::ImageRaw);
    button.setSize (10, 10);
    const juce::Colour off (0xff3d8ae4), on (0xffc71a31), pressed (0xff68cd57);

    setRecolouredImages (button, squareIcon (juce::Colour (0xff000000)), squareIcon (juce::Colour (0xff000000)), off, on, pressed);

    const auto colourOf = [] (juce::Drawable* d)
    {
        auto image = uitest::blankImage (10, 10);
        juce::Graphics g (image);
        d->draw (g, 1.0f);
        return pixel (image, 5, 5);
    };

    ASSERT_NE (button.getNormalImage(), nullptr);
    EXPECT_EQ (colourOf (button.getNormalImage()), off.getARGB());
    EXPECT_EQ (colourOf (button.getOverImage()), off.getARGB());
    EXPECT_EQ (colourOf (button.getDownImage()), pressed.getARGB());
    EXPECT_EQ (colourOf (button.getNormalImage()), colourOf (button.getCurrentImage()));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (colourOf (button.getCurrentImage()), on.getARGB());
}

TEST (RecolouredImages, TransparentColoursLeaveTheDrawingBlack)
{
    juce::DrawableButton button ("", juce::DrawableButton::ImageRaw);
    setRecolouredImages (button, squareIcon (juce::Colour (0xff000000)), nullptr, {}, {}, {});
    ASSERT_NE (button.getNormalImage(), nullptr);
    EXPECT_EQ (button.getDownImage()->getDrawableBounds(), button.getNormalImage()->getDrawableBounds());

    // No off image: nothing to set, nothing crashes.
    juce::DrawableButton other ("", juce::DrawableButton::ImageRaw);
    setRecolouredImages (other, nullptr, squareIcon (juce::Colour (0xff000000)), {}, {}, {});
    EXPECT_EQ (other.getNormalImage(), nullptr);
}
} // namespace
