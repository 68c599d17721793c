/*
 * Checks a JUCE look and feel by its results: the pixels it paints, the sizes and positions it
 * hands out, and the widgets it creates or colours. A fixture makes it the default look and feel
 * for the length of a test, so real windows and buttons built there reach it without being told.
 * Most drawing tests skip the widget's own painting: they call a draw method on a blank
 * transparent image and read single pixels at points chosen to lie in the body, on the rim or in a
 * corner. The tests that open alert windows need a display and are skipped without one.
 */
#include "UiImages.h"

#include <app/shell/Localisation.h>
#include <ui/widgets/CloseButton.h>
#include <ui/widgets/MinimiseButton.h>
#include <ui/widgets/Palette.h>
#include <ui/widgets/TalmirLookAndFeel.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

// Holds the look and feel under test and installs it as the JUCE default around a test body.
// Widgets local to a test are gone before TearDown runs, so none of them outlives the object it
// draws with.
class TalmirLookAndFeelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The translation table has to be in place before the bodies run, since the alert tests
        // compare button texts with translated strings.
        loadLocalisation ("en");
        // With native alerts off, JUCE builds its own AlertWindow components, whose buttons and
        // pixels can be inspected.
        lf.setUsingNativeAlertWindows (false);
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the default falls back to JUCE's own
        // look and feel while lf still exists. Without it the default would still be lf at the
        // moment lf is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Must stay declared before lf, which is constructed from it: members are built in this order
    // and destroyed in reverse.
    LocalProperty<juce::String> language { "en" };
    TalmirLookAndFeel lf { language };
};

// Paints a title bar of w by h into an image with a size of its own, so a bar with no width or
// height still leaves pixels to check. The window is never put on the desktop and has no buttons;
// it only supplies the title and the component ID. The whole bar width is offered as title space.
juce::Image drawTitleBar (TalmirLookAndFeel& lf, const juce::String& id, int w, int h, int imageW = 400, int imageH = 30)
{
    juce::DocumentWindow window ("Preferences", juce::Colours::black, 0, false);
    window.setComponentID (id);

    auto image = uitest::blankImage (imageW, imageH);
    juce::Graphics g (image);
    lf.drawDocumentWindowTitleBar (window, g, w, h, 0, w, nullptr, false);
    return image;
}

// Tests both sides of the range: -1 and 53 are the first indices outside it, and 52 still has an
// opaque colour.
TEST_F (TalmirLookAndFeelTest, PaletteOutsideItsRangeIsTransparent)
{
    EXPECT_EQ (getPaletteColour (-1).getARGB(), 0x00000000u);
    EXPECT_EQ (getPaletteColour (53).getARGB(), 0x00000000u);
    EXPECT_EQ (getPaletteColour (52).getARGB(), 0xff1c1c1cu);
}

// Only one of these IDs gets a black bar; the others share the red one, including an ID that is
// made up. The sampled points are two opposite corners and a spot near the left edge, clear of the
// centred logo, which starts at x = 141.
TEST_F (TalmirLookAndFeelTest, TitleBarColourFollowsTheWindowId)
{
    const struct { const char* id; juce::uint32 colour; } cases[] = {
        { "ShowDetailsWindow", 0xff000000 }, { "SettingsWindow", 0xffc71a31 },
        { "MainWindow", 0xffc71a31 }, { "AnyOtherWindow", 0xffc71a31 }, { "", 0xffc71a31 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto image = drawTitleBar (lf, c.id, 400, 30);
        EXPECT_EQ (pixel (image, 0, 0), c.colour);
        EXPECT_EQ (pixel (image, 399, 29), c.colour);
        EXPECT_EQ (pixel (image, 5, 15), c.colour);
        uitest::saveForReview (image, juce::String ("TitleBar-") + (juce::String (c.id).isEmpty() ? "NoId" : c.id));
    }
}

// The image stays 400 x 30 while the bar has zero width or zero height, so a draw call that
// ignored the empty size would leave colour at the corner or in the middle, where the logo goes.
TEST_F (TalmirLookAndFeelTest, EmptyTitleBarDrawsNothing)
{
    for (const auto& size : { juce::Point<int> (0, 30), juce::Point<int> (400, 0) })
    {
        const auto image = drawTitleBar (lf, "MainWindow", size.x, size.y);
        EXPECT_EQ (pixel (image, 0, 0), 0u);
        EXPECT_EQ (pixel (image, 200, 15), 0u);
    }
}

TEST_F (TalmirLookAndFeelTest, MainWindowLogoStaysInsideItsBox)
{
    const auto image = drawTitleBar (lf, "MainWindow", 400, 30);
    // The box is centred in the bar: (400 - 117) / 2 = 141 and (30 - 14) / 2 = 8, so it covers x
    // 141 to 257 and y 8 to 21.
    const juce::Rectangle<int> logoBox ((400 - 117) / 2, (30 - 14) / 2, 117, 14);
    // Despite its name, white counts every pixel inside the box that differs from the bar's red,
    // blended edge pixels included. Since outsideBox must stay 0, the window's title text may not
    // show beside the logo either.
    int white = 0, outsideBox = 0;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 400; ++x)
            if (pixel (image, x, y) != 0xffc71a31u)
                (logoBox.contains (x, y) ? white : outsideBox)++;

    EXPECT_GT (white, 100);
    EXPECT_EQ (outsideBox, 0);
}

TEST_F (TalmirLookAndFeelTest, WindowButtonsAreOursAndSitAtTheRight)
{
    // The maximise button is requested on purpose: the look and feel supplies none, so the window
    // must end up without one. The casts below prove that the other two are the project's own
    // classes and not JUCE's.
    juce::DocumentWindow window ("Main", juce::Colours::black,
                                 juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton
                                     | juce::DocumentWindow::maximiseButton,
                                 false);
    window.setTitleBarHeight (30);
    window.setSize (400, 300);

    auto* close = dynamic_cast<CloseButton*> (window.getCloseButton());
    auto* minimise = dynamic_cast<MinimiseButton*> (window.getMinimiseButton());
    ASSERT_NE (close, nullptr);
    ASSERT_NE (minimise, nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
    EXPECT_FALSE (close->isOpaque());
    EXPECT_FALSE (minimise->isOpaque());

    const auto bar = window.getTitleBarArea();
    // The usable height shrinks by the bar's own y offset. A 30 px bar at y = 0 gives 30 and a
    // margin of 8; at y = 1 it gives min (29, 30) = 29 and a margin of 7, as the division drops
    // the remainder. The same margin is used above the close button and to its right.
    const auto barHeight = juce::jmin (bar.getHeight() - bar.getY(), bar.getHeight());
    const auto margin = (barHeight - 14) / 2;
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (bar.getRight() - 14 - margin, margin + bar.getY(), 14, 14));
    // 17 is the button's width of 14 plus a gap of 3.
    EXPECT_EQ (minimise->getBounds(), close->getBounds() - juce::Point<int> (17, 0));
}

TEST_F (TalmirLookAndFeelTest, ButtonBackgrounds)
{
    // The rim is read at the left edge at half height, away from the rounded corners, and the
    // middle at the button's centre. For the pressed case 0x17 is 23, and 23 / 1.1 = 20.9 is cut
    // to 20, which is 0x14.
    struct Case { const char* id; bool enabled; bool down; juce::uint32 rim; juce::uint32 middle; };
    const Case cases[] = {
        { "", true, false, 0xff171717, 0xff171717 },
        { "Outlined", true, false, 0xffaaaaaa, 0xff171717 },
        { "Outlined", true, true, 0xffaaaaaa, 0xff141414 },   // darker by 0.1: each channel / 1.1
        { "SessionEditButton", true, false, 0xff171717, 0xff171717 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.down ? " down" : ""));
        juce::TextButton button ("OK");
        button.setComponentID (c.id);
        button.setSize (60, 24);
        button.setEnabled (c.enabled);

        auto image = uitest::blankImage (60, 24);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colour (0xff171717), false, c.down);

        EXPECT_EQ (pixel (image, 0, 12), c.rim);
        EXPECT_EQ (pixel (image, 30, 12), c.middle);
    }

    // A disabled button is drawn at half alpha whatever its colour's alpha.
    juce::TextButton disabled ("OK");
    disabled.setSize (60, 24);
    disabled.setEnabled (false);
    auto image = uitest::blankImage (60, 24);
    juce::Graphics g (image);
    lf.drawButtonBackground (g, disabled, juce::Colour (0xff3d8ae4), false, false);
    EXPECT_NEAR ((int) image.getPixelAt (30, 12).getAlpha(), 0x80, 1);
    // The alpha was checked above, so it is set to full here to compare the colour alone. JUCE
    // keeps pixels with alpha premultiplied into the channels, so at half alpha the colour comes
    // back with rounding errors and can't be compared exactly.
    EXPECT_TRUE (uitest::colourNear (image.getPixelAt (30, 12).withAlpha ((juce::uint8) 0xff).getARGB(), 0xff3d8ae4u));
}

TEST_F (TalmirLookAndFeelTest, SessionEditButtonHasLargerCorners)
{
    // Returns how much of pixel (1, 1) the fill covers. A larger corner radius cuts more of that
    // pixel away, so a lower alpha means rounder corners; size and colour are the same for both
    // IDs, which leaves the ID as the only difference.
    const auto cornerPixel = [this] (const char* id)
    {
        juce::TextButton button ("OK");
        button.setComponentID (id);
        button.setSize (60, 24);
        auto image = uitest::blankImage (60, 24);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colour (0xffffffff), false, false);
        return image.getPixelAt (1, 1).getAlpha();
    };

    EXPECT_LT (cornerPixel ("SessionEditButton"), cornerPixel ("Other"));
}

TEST_F (TalmirLookAndFeelTest, LabelAlphaAndOutline)
{
    // A disabled label drops to half alpha, unless its ID is ignoreEnablement. The label has no
    // text, so its centre shows the background alone.
    struct Case { const char* id; bool enabled; int alpha; bool outline; };
    const Case cases[] = {
        { "", true, 0xff, false },
        { "", false, 0x80, false },
        { "ignoreEnablement", false, 0xff, false },
        { "forceOutline", true, 0xff, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.enabled ? "" : " disabled"));
        juce::Label label;
        label.setComponentID (c.id);
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff204060));
        label.setSize (80, 20);
        label.setEnabled (c.enabled);

        auto image = uitest::blankImage (80, 20);
        juce::Graphics g (image);
        lf.drawLabel (g, label);

        EXPECT_NEAR ((int) image.getPixelAt (40, 10).getAlpha(), c.alpha, 1);
        // Compares two booleans, so it also fails when an outline appears on a label that should
        // have none.
        EXPECT_EQ (pixel (image, 0, 10) == 0xffaaaaaau, c.outline);
    }
}

TEST_F (TalmirLookAndFeelTest, PlainFills)
{
    // Gives the painter a fresh blank image on every call, so nothing from an earlier widget can
    // show through in a later check.
    const auto draw = [] (int w, int h, const std::function<void (juce::Graphics&)>& paint)
    {
        auto image = uitest::blankImage (w, h);
        juce::Graphics g (image);
        paint (g);
        return image;
    };

    // The resizable frame is an almost invisible veil, no border line.
    auto image = draw (50, 50, [&] (juce::Graphics& g) { lf.drawResizableFrame (g, 50, 50, juce::BorderSize<int> (4)); });
    EXPECT_TRUE (uitest::colourNear (pixel (image, 0, 0), 0x03000000u, 3));
    EXPECT_TRUE (uitest::colourNear (pixel (image, 25, 25), 0x03000000u, 3));

    // Text editors: their background colour, rounded by 8.
    juce::TextEditor editor;
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff404243));
    image = draw (100, 30, [&] (juce::Graphics& g) { lf.fillTextEditorBackground (g, 100, 30, editor); });
    EXPECT_EQ (pixel (image, 50, 15), 0xff404243u);
    EXPECT_EQ (pixel (image, 0, 0), 0u);

    // Scroll bars: track and thumb, hover changing nothing.
    juce::ScrollBar bar (true);
    for (const auto over : { false, true })
    {
        // The thumb starts at 50 and is 40 long, so it spans y 50 to 89: y = 20 hits the track and
        // y = 70 the middle of the thumb. The same flag is passed for hover and for press, so
        // neither may change the colours.
        image = draw (14, 200, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 14, 200, true, 50, 40, over, over); });
        EXPECT_EQ (pixel (image, 7, 20), 0xff282828u);
        EXPECT_EQ (pixel (image, 7, 70), 0xff3d3d3du);
        EXPECT_EQ (pixel (image, 0, 70), 0xff282828u);   // the thumb is inset by 1 px
    }

    // Menu bars: flat, with a contrasting line at the top and the bottom.
    juce::MenuBarComponent menuBar;
    image = draw (100, 20, [&] (juce::Graphics& g) { lf.drawMenuBarBackground (g, 100, 20, false, menuBar); });
    EXPECT_EQ (pixel (image, 50, 10), 0xff171717u);
    // Row 2 already has the flat colour again, which keeps the contrasting line within the top two
    // rows.
    EXPECT_EQ (pixel (image, 50, 2), 0xff171717u);
    EXPECT_NE (pixel (image, 50, 0), 0xff171717u);
    EXPECT_EQ (pixel (image, 50, 0), pixel (image, 50, 19));

    // Popup menus: the background colour, palette 10.
    image = draw (60, 60, [&] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 60, 60); });
    EXPECT_EQ (pixel (image, 0, 0), 0xff171717u);
}

TEST_F (TalmirLookAndFeelTest, CheckBoxTextStartsAfterTheTickBox)
{
    // The long run of wide letters makes the right limit matter as well as the left one.
    juce::ToggleButton check ("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    check.setSize (300, 24);
    auto image = uitest::blankImage (300, 24);
    juce::Graphics g (image);
    lf.drawToggleButton (g, check, false, false);

    // Text from x = 24 - 2 + 10 = 32 to 2 px before the right edge.
    int firstTextColumn = -1, lastTextColumn = -1;
    // Starts at 23 to leave out the tick box. Columns are the outer loop, so the first hit is the
    // leftmost text column and the last assignment the rightmost. The alpha limit ignores faint
    // antialiased edges.
    for (int x = 23; x < 300; ++x)
        for (int y = 0; y < 24; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
            {
                if (firstTextColumn < 0)
                    firstTextColumn = x;
                lastTextColumn = x;
            }

    EXPECT_GE (firstTextColumn, 32);
    // Leaves 4 px for the blank space a font may put before its first letter.
    EXPECT_LE (firstTextColumn, 36);
    EXPECT_LE (lastTextColumn, 297);
}

TEST_F (TalmirLookAndFeelTest, PopupMenuSeparatorAndTickedItem)
{
    int w = 0, h = 0;
    // A separator has a fixed size: the suggested row height of 40 doesn't stretch it. The text
    // row below ignores that height too and stays at 26.
    lf.getIdealPopupMenuItemSize ({}, true, 40, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 3);

    lf.getIdealPopupMenuItemSize ("Settings", false, 40, w, h);
    EXPECT_EQ (h, 26);
    // Measured with the menu's own font, so the expected width follows whichever font is in use on
    // the machine.
    EXPECT_EQ (w, (int) std::ceil (lf.getPopupMenuFont().getStringWidthFloat ("Settings")) + 40);

    auto separator = uitest::blankImage (100, 3);
    {
        juce::Graphics g (separator);
        lf.drawPopupMenuItem (g, { 0, 0, 100, 3 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // The line fills the middle one of three rows from edge to edge, at about 30 % alpha (0x4c is
    // 76 of 255). The row above it must stay untouched.
    EXPECT_TRUE (uitest::colourNear (pixel (separator, 0, 1), 0x4cd9d9d9u, 4));
    EXPECT_TRUE (uitest::colourNear (pixel (separator, 99, 1), 0x4cd9d9d9u, 4));
    EXPECT_EQ (pixel (separator, 50, 0), 0u);

    // The icon area of a 200 x 26 row is (6, 1, 18, 24): the dot is centred at (15, 13).
    auto ticked = uitest::blankImage (200, 26);
    {
        juce::Graphics g (ticked);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, true, false, true, false, {}, {}, nullptr, nullptr);
    }
    // The centre comes from 6 + 18 / 2 = 15 and 1 + 24 / 2 = 13. The two points that follow lie 5
    // px above it and 5 px to its left and must be empty, so the dot's radius stays below that.
    EXPECT_EQ (pixel (ticked, 15, 13), 0xffd9d9d9u);
    EXPECT_EQ (pixel (ticked, 15, 8), 0u);
    EXPECT_EQ (pixel (ticked, 10, 13), 0u);
    uitest::saveForReview (ticked, "PopupMenuTickedItem");
}

TEST_F (TalmirLookAndFeelTest, ComboBoxArrowSitsTwentyToTenPixelsFromTheRight)
{
    juce::ComboBox box;
    box.setSize (100, 24);

    auto image = uitest::blankImage (100, 24);
    juce::Graphics g (image);
    // The button rectangle is passed as zeros, yet the arrow is expected at its usual place: its
    // position must come from the box's size.
    lf.drawComboBox (g, 100, 24, false, 0, 0, 0, 0, box);

    EXPECT_EQ (pixel (image, 5, 12), 0xff232323u);
    EXPECT_TRUE (uitest::colourNear (pixel (image, 0, 12), 0xb2808080u));

    // The inner area is (1, 1, 98, 22): the arrow box is (79, 9, 10, 6).
    int lit = 0, stray = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            if (image.getPixelAt (x, y).getRed() > 0x80)
                (juce::Rectangle<int> (79, 9, 10, 6).contains (x, y) ? lit : stray)++;

    EXPECT_GT (lit, 5);
    EXPECT_EQ (stray, 0);
    uitest::saveForReview (image, "ComboBox");
}

TEST_F (TalmirLookAndFeelTest, ComboBoxFontAndTextPosition)
{
    juce::ComboBox box;
    box.setSize (200, 40);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 30.0f);
    // The same 40 px box now gets a fixed, smaller font: the ID overrides the size derived for
    // other boxes.
    box.setComponentID ("SettingsCombo");
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 19.0f);

    juce::Label label;
    lf.positionComboBoxText (box, label);
    // The text gives up a square as wide as the box is high, on the right for the arrow, and gets
    // 3 px back: 200 - 40 + 3 = 163. The 1 px inset at the top and the bottom leaves 38 of 40.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 200 - 40 + 3, 38));
}

TEST_F (TalmirLookAndFeelTest, TooltipOpensAboveThePointer)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const juce::String tip ("Mute the channel");

    // The parent's centre is x = 500. Right of it the tip ends 12 px left of the pointer; in the
    // left half it is centred on the pointer instead. Both end 20 px above it.
    const auto right = lf.getTooltipBounds (tip, { 800, 400 }, parent);
    EXPECT_EQ (right.getRight(), 800 - 12);
    EXPECT_EQ (right.getBottom(), 400 - 20);

    const auto left = lf.getTooltipBounds (tip, { 200, 400 }, parent);
    EXPECT_EQ (left.getX(), 200 - left.getWidth() / 2);
    EXPECT_EQ (left.getBottom(), 400 - 20);
    EXPECT_EQ (left.getWidth(), right.getWidth());
    EXPECT_EQ (left.getHeight(), right.getHeight());

    // Exactly at the centre counts as the left half.
    EXPECT_EQ (lf.getTooltipBounds (tip, { 500, 400 }, parent).getX(), 500 - left.getWidth() / 2);

    // Near the top and the left edge the parent area pushes it back in.
    const auto corner = lf.getTooltipBounds (tip, { 3, 5 }, parent);
    EXPECT_EQ (corner.getPosition(), juce::Point<int> (0, 0));

    // Long tips wrap at 250 px plus the 30 px margin.
    const auto longTip = lf.getTooltipBounds (juce::String::repeatedString ("word ", 80), { 200, 700 }, parent);
    EXPECT_LE (longTip.getWidth(), 280);
    EXPECT_GT (longTip.getHeight(), left.getHeight());

    // Without text only the 30 px margin is left of the width.
    const auto empty = lf.getTooltipBounds ({}, { 200, 400 }, parent);
    EXPECT_EQ (empty.getWidth(), 30);
}

TEST_F (TalmirLookAndFeelTest, TooltipPaintsGreyBody)
{
    auto image = uitest::blankImage (120, 30);
    juce::Graphics g (image);
    lf.drawTooltip (g, "Mute", 120, 30);
    EXPECT_EQ (pixel (image, 1, 1), 0xff535353u);
    uitest::saveForReview (image, "Tooltip");
}

TEST_F (TalmirLookAndFeelTest, AlertButtonsKeysAndReturnCodes)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "alert windows need a display";

    // What one button must have: the value it returns and the exact set of shortcuts, listed in
    // the order of the texts.
    struct Expect { int returnValue; std::vector<juce::KeyPress> keys; };
    const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);

    // With one or two buttons the values count from 0; with three, the first two return 1 and 2
    // and the last one 0, which is also the one on escape. Three-button alerts use the first
    // letter as a shortcut: Next and Never both begin with n, so the first takes it and the second
    // gets none. A count of 4 yields no buttons.
    const struct { int count; juce::StringArray texts; std::vector<Expect> buttons; } cases[] = {
        { 1, { "OK", "", "" }, { { 0, { escape, enter } } } },
        { 2, { "Cancel", "Open", "" }, { { 0, { escape } }, { 1, { enter } } } },
        { 3, { "Yes", "No", "Cancel" }, { { 1, { juce::KeyPress ('y') } }, { 2, { juce::KeyPress ('n') } }, { 0, { escape } } } },
        { 3, { "Next", "Never", "Cancel" }, { { 1, { juce::KeyPress ('n') } }, { 2, {} }, { 0, { escape } } } },
        { 4, { "A", "B", "C" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow ("Title", "Message", c.texts[0], c.texts[1], c.texts[2],
                                                                        juce::MessageBoxIconType::NoIcon, c.count, nullptr));
        // Has to stop the test on a mismatch, because the loop below indexes the found buttons by
        // their expected positions.
        ASSERT_EQ (alert->getNumButtons(), (int) c.buttons.size());

        std::vector<juce::TextButton*> buttons;
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (b);
        // Child order need not match the order of the texts, so the buttons are sorted by their
        // place in that list. This needs different texts within a case, as indexOf finds the first
        // match.
        std::sort (buttons.begin(), buttons.end(), [&] (auto* a, auto* b)
                   { return c.texts.indexOf (a->getButtonText()) < c.texts.indexOf (b->getButtonText()); });

        for (size_t i = 0; i < c.buttons.size(); ++i)
        {
            SCOPED_TRACE (buttons[i]->getButtonText());
            // AlertWindow stores a button's return value as its command ID, which lets the test
            // read it without a click.
            EXPECT_EQ (buttons[i]->getCommandID(), c.buttons[i].returnValue);
            EXPECT_EQ (buttons[i]->getWidth(), 112);
            EXPECT_EQ (buttons[i]->getHeight(), 26);
            for (const auto& key : c.buttons[i].keys)
                EXPECT_TRUE (buttons[i]->isRegisteredForShortcut (key));
            // Checks for shortcuts that shouldn't be there. For Never, whose list is empty, all
            // three keys must be free, or pressing n would concern two buttons.
            for (const auto& other : { escape, enter, juce::KeyPress ('n') })
            {
                if (std::find (c.buttons[i].keys.begin(), c.buttons[i].keys.end(), other) == c.buttons[i].keys.end())
                {
                    EXPECT_FALSE (buttons[i]->isRegisteredForShortcut (other));
                }
            }
        }
    }
}

TEST_F (TalmirLookAndFeelTest, AlertButtonsColouredByTheirTranslatedText)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "alert windows need a display";

    const juce::uint32 red = 0xffc82a1d, blue = 0xff3d8ae4, plain = 0xff171717;
    const struct { juce::String text; juce::uint32 colour; } cases[] = {
        { juce::translate ("DELETE"), red }, { juce::translate ("CLEAR"), red },
        { juce::translate ("LANGUAGE_RESTART_NOW"), blue }, { juce::translate ("SOUNDPAD_REPLACE"), blue },
        { juce::translate ("Continue"), blue }, { juce::translate ("CANCEL"), plain },
        { juce::translate ("DELETE").toUpperCase(), plain },   // compared exactly
    };

    // An unloaded table would return the key itself. DELETE in upper case would then equal the
    // first case's text, and one text would be expected both red and plain.
    ASSERT_NE (juce::translate ("DELETE"), "DELETE");   // the table is loaded

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Built directly and not through createAlertWindow, so the button gets its colour by way
        // of the default look and feel set in SetUp.
        juce::AlertWindow alert ("Title", "Message", juce::MessageBoxIconType::NoIcon);
        alert.addButton (c.text, 1);
        juce::TextButton* button = nullptr;
        for (auto* child : alert.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                button = b;
        ASSERT_NE (button, nullptr);

        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId).getARGB(), c.colour);
        // A coloured button keeps its colour when on; a plain one turns lighter.
        EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId).getARGB(), c.colour == plain ? 0xff262626u : c.colour);
        if (c.colour != plain)
        {
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId).getARGB(), 0xffffffffu);
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId).getARGB(), 0xffffffffu);
        }
        EXPECT_EQ (button->getWidth(), 112);
    }
}

TEST_F (TalmirLookAndFeelTest, AlertBoxIsSquareAndFlat)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "alert windows need a display";

    std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow ("Delete recording", "This cannot be undone.",
                                                                    juce::translate ("CANCEL"), juce::translate ("DELETE"), {},
                                                                    juce::MessageBoxIconType::WarningIcon, 2, nullptr));
    const auto image = uitest::paintComponent (*alert);
    // Opposite corners must show the opaque fill itself: rounding would leave them transparent and
    // an outline would recolour them.
    EXPECT_EQ (pixel (image, 0, 0), 0xff282828u);
    EXPECT_EQ (pixel (image, image.getWidth() - 1, image.getHeight() - 1), 0xff282828u);
    uitest::saveForReview (image, "AlertBox");
}

TEST_F (TalmirLookAndFeelTest, CallOutBoxBackgroundsByComponentId)
{
    // Declared before the box, so that both outlive it: the box refers to its content and sits in
    // the parent.
    juce::Component parent, content;
    parent.setSize (400, 400);
    content.setSize (100, 60);
    juce::CallOutBox box (content, { 150, 10, 10, 10 }, &parent);

    juce::Path path;
    // A plain rectangle stands for the box's outline and makes the sample points easy to place: it
    // spans x 20 to 120 and y 20 to 80, so (70, 50) is its centre and (22, 50) lies 2 px inside
    // its left edge.
    path.addRectangle (20.0f, 20.0f, 100.0f, 60.0f);

    const struct { const char* id; juce::uint32 middle; bool edgePainted; } cases[] = {
        { "NewMicPopover", 0xffaf9763, true },
        { "NoOutlinePopover", 0xff171717, false },
        { "SoundPadsPopover", 0xff282828, false },
        { "ColourPickerPopover", 0xff282828, true },
        { "Other", 0xff282828, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        box.setComponentID (c.id);
        // Starts null for every ID, so the call has to fill it afresh and nothing is carried over
        // from the previous case.
        juce::Image cached;
        auto image = uitest::blankImage (box.getWidth(), box.getHeight());
        juce::Graphics g (image);
        lf.drawCallOutBoxBackground (box, g, path, cached);

        EXPECT_FALSE (cached.isNull());
        EXPECT_EQ (pixel (image, 70, 50), c.middle);
        // True when the fill reaches the left edge. For the two IDs marked false, the pixel near
        // the edge must differ from the middle.
        EXPECT_EQ (pixel (image, 22, 50) == c.middle, c.edgePainted);
    }
}
} // namespace
