/*
 * Checks how ScalableWindow ties three things together: the content's natural size, the scale, and
 * the size of the holder the content sits in. Setting the scale resizes the holder and leaves the
 * natural size alone, while resizing the window works backwards to a new natural size. Further
 * tests cover rounding of halves, replaced content and content deleted while still shown.
 */
#include <app/shell/ScalableWindow.h>

#include <gtest/gtest.h>

namespace
{
class ScalableWindowTest : public testing::Test
{
protected:
    ScalableWindow window { "scaled", juce::Colours::black, juce::DocumentWindow::closeButton };

    // Bounds of the holder, the window's content component. The scaled content is its child, so
    // this is the size on screen, without the window's frame.
    juce::Rectangle<int> contentArea() const
    {
        return window.getContentComponent()->getBounds();
    }
};
} // namespace

TEST_F (ScalableWindowTest, ScaleResizesTheHolderAndKeepsTheNaturalSize)
{
    juce::Component content;
    content.setSize (1000, 600);
    window.setScaledContent (&content);

    window.scale.set (1.5f);

    EXPECT_EQ (contentArea().getWidth(), 1500);
    EXPECT_EQ (contentArea().getHeight(), 900);
    EXPECT_EQ (content.getWidth(), 1000);
    EXPECT_EQ (content.getHeight(), 600);
    EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (1.5f));

    // content is a local and is destroyed before the fixture's window, so it is taken out first.
    window.setScaledContent (nullptr);
}

TEST_F (ScalableWindowTest, ResizingTheWindowChangesTheNaturalSize)
{
    juce::Component content;
    content.setSize (1000, 600);
    window.setScaledContent (&content);
    window.scale.set (1.5f);
    window.setResizable (true, false);

    const auto frameWidth = window.getWidth() - contentArea().getWidth();
    const auto frameHeight = window.getHeight() - contentArea().getHeight();
    // Adding the measured frame makes the holder exactly 1560 by 900 whatever the title bar and
    // borders take. At scale 1.5 the natural width becomes 1560 / 1.5 = 1040.
    window.setSize (1560 + frameWidth, 900 + frameHeight);

    EXPECT_EQ (contentArea().getWidth(), 1560);
    EXPECT_FLOAT_EQ (window.getNaturalWidth(), 1040.0f);
    EXPECT_EQ (content.getWidth(), 1040);

    window.setScaledContent (nullptr);
}

TEST (ScalableWindowRounding, HalvesGoAwayFromZero)
{
    const struct
    {
        float natural, scale;
        int expected;
    } cases[] = {
        { 301.0f, 1.5f, 452 },   // 451.5
        { 303.0f, 1.5f, 455 },   // 454.5: not to the even neighbour
        { 1000.0f, 1.5f, 1500 },
        { 101.0f, 0.5f, 51 },    // 50.5
        { 333.0f, 1.25f, 416 },  // 416.25
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.natural) + " x " + juce::String (c.scale));
        EXPECT_EQ (ScalableWindow::roundScaled (c.natural, c.scale), c.expected);
    }
}

TEST_F (ScalableWindowTest, OddNaturalWidthAtOneAndAHalf)
{
    juce::Component content;
    // Both sides land on a half at 1.5: 301 gives 451.5 and so 452, 201 gives 301.5 and so 302.
    content.setSize (301, 201);
    window.setScaledContent (&content);

    window.scale.set (1.5f);

    EXPECT_EQ (contentArea().getWidth(), 452);
    EXPECT_EQ (contentArea().getHeight(), 302);

    window.setScaledContent (nullptr);
}

TEST_F (ScalableWindowTest, DeletedContentLeavesTheWindowEmpty)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize (400, 300);
    window.setScaledContent (content.get());
    const auto before = contentArea();

    // Deleted without telling the window, which must then report no content instead of a dangling
    // pointer.
    content = nullptr;
    EXPECT_EQ (window.getScaledContent(), nullptr);

    window.scale.set (2.0f);
    // With nothing to scale, the holder stays at 400 by 300 rather than doubling, and the natural
    // width is kept.
    EXPECT_EQ (contentArea(), before);
    EXPECT_FLOAT_EQ (window.getNaturalWidth(), 400.0f);
}

TEST_F (ScalableWindowTest, ReplacingTheContentTakesTheNewSize)
{
    juce::Component first, second;
    first.setSize (400, 300);
    second.setSize (500, 200);
    // Set before there is any content, so the scale must be applied when content arrives: 500 by
    // 200 becomes 1000 by 400.
    window.scale.set (2.0f);

    window.setScaledContent (&first);
    window.setScaledContent (&second);

    EXPECT_EQ (first.getParentComponent(), nullptr);
    EXPECT_EQ (second.getParentComponent(), window.getContentComponent());
    EXPECT_EQ (contentArea().getWidth(), 1000);
    EXPECT_EQ (contentArea().getHeight(), 400);

    window.setNaturalWidth (450.0f);
    EXPECT_EQ (contentArea().getWidth(), 900);

    window.setScaledContent (nullptr);
}
