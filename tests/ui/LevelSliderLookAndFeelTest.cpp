/*
 * Calls the slider look-and-feel's drawing methods directly on small in-memory images and checks
 * single pixels, so no window or display is needed. Fader pairs a slider with the look-and-feel
 * and gives it known track and thumb colours; its draw() returns the picture for a thumb position
 * in pixels. The images start fully transparent, so a pixel value of 0 means nothing was painted
 * there. Expected positions follow from the thumb radius, which depends on the slider's style and
 * size.
 */
#include "UiImages.h"

#include <ui/widgets/LevelSliderLookAndFeel.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

struct Fader
{
    explicit Fader (juce::Slider::SliderStyle style, int w, int h)
    {
        slider.setSliderStyle (style);
        slider.setSize (w, h);
        slider.setLookAndFeel (&lf);
        slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff3d3d3d));
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff8888aa));
    }

    // Detaches the look-and-feel before it is destroyed, as JUCE requires. Declaring lf ahead of
    // slider also makes the slider go first.
    ~Fader() { slider.setLookAndFeel (nullptr); }

    // The position is passed on in pixels as given; the slider's own value and range play no part
    // in where the cap lands.
    juce::Image draw (float sliderPos)
    {
        auto image = uitest::blankImage (slider.getWidth(), slider.getHeight());
        juce::Graphics g (image);
        lf.drawLinearSlider (g, 0, 0, slider.getWidth(), slider.getHeight(), sliderPos, 0.0f, 0.0f,
                             slider.getSliderStyle(), slider);
        return image;
    }

    LevelSliderLookAndFeel lf;
    juce::Slider slider;
};

TEST (LevelSliderLookAndFeel, ThumbRadiusByStyle)
{
    const struct { juce::Slider::SliderStyle style; int expected; } cases[] = {
        { juce::Slider::LinearVertical, 21 }, { juce::Slider::LinearBarVertical, 21 }, { juce::Slider::Rotary, 21 },
        { juce::Slider::LinearHorizontal, 25 }, { juce::Slider::LinearBar, 25 },
        { juce::Slider::TwoValueHorizontal, 25 }, { juce::Slider::ThreeValueHorizontal, 25 },
    };

    // Upright styles, and Rotary with them, take the radius from the width, the others from the
    // height. The odd height of 51 shows that the result is cut, not rounded: 25.5 becomes 25.
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.style);
        Fader fader (c.style, 30, 51);   // int (0.7 x 30) and int (0.5 x 51)
        EXPECT_EQ (fader.lf.getSliderThumbRadius (fader.slider), c.expected);
    }
}

TEST (LevelSliderLookAndFeel, VerticalFaderDrawsGuideCapAndFace)
{
    Fader fader (juce::Slider::LinearVertical, 30, 200);   // thumb radius 21
    const auto image = fader.draw (100.0f);
    uitest::saveForReview (image, "LevelFader");

    EXPECT_EQ (pixel (image, 15, 10), 0xff3d3d3du);     // the guide line at x = w / 2
    EXPECT_EQ (pixel (image, 14, 10), 0u);
    EXPECT_EQ (pixel (image, 15, 185), 0xff3d3d3du);    // down to 10.5 px above the bottom
    EXPECT_EQ (pixel (image, 15, 195), 0u);
    EXPECT_EQ (pixel (image, 0, 100), 0xffacacacu);     // the cap's rim at the side
    EXPECT_EQ (pixel (image, 15, 100), 0xff8888aau);    // the face
}

TEST (LevelSliderLookAndFeel, ShortVerticalFaderHasNoGuideLine)
{
    Fader fader (juce::Slider::LinearVertical, 30, 10);   // radius 21: the area is below half of it
    auto image = uitest::blankImage (30, 10);
    juce::Graphics g (image);
    // Draws the background alone, so a cap cannot cover the column being checked. Half the radius
    // is 10.5 px, more than the 10 px available.
    fader.lf.drawLinearSliderBackground (g, 0, 0, 30, 10, 5.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, fader.slider);

    for (int y = 0; y < 10; ++y)
        EXPECT_EQ (pixel (image, 15, y), 0u) << y;
}

TEST (LevelSliderLookAndFeel, HorizontalSliderHasATwoToneHairlineAndNoThumb)
{
    Fader fader (juce::Slider::LinearHorizontal, 200, 20);
    const auto image = fader.draw (80.0f);

    // The hairline spans y = 9.75 .. 10.25, so rows 9 and 10 are a quarter covered each.
    const auto passed = image.getPixelAt (40, 10);
    // With the thumb position at 80, x = 40 lies on the passed side and x = 150 ahead of it.
    const auto ahead = image.getPixelAt (150, 10);
    EXPECT_GT (passed.getAlpha(), 0);
    EXPECT_LT (passed.getAlpha(), 0xc0);
    EXPECT_GT ((int) passed.getRed(), (int) ahead.getRed() + 0x30);   // 0xb7b7b7 over 0x404243
    // The alpha is forced to opaque so that the colour alone is compared; the tolerance absorbs
    // rounding of colours stored at low alpha.
    EXPECT_TRUE (uitest::colourNear (ahead.withAlpha ((juce::uint8) 0xff).getARGB(), 0xff404243u, 6));

    // x = 80 is the slider's position, where a thumb would show if one were drawn.
    for (int y : { 0, 5, 8, 12, 19 })
        for (int x : { 40, 80, 150 })
            EXPECT_EQ (pixel (image, x, y), 0u) << x << "," << y;
}

TEST (LevelSliderLookAndFeel, DisabledFaderIsHalfTransparent)
{
    Fader fader (juce::Slider::LinearVertical, 30, 200);
    fader.slider.setEnabled (false);
    const auto image = fader.draw (100.0f);

    EXPECT_NEAR ((int) image.getPixelAt (0, 100).getAlpha(), 0x80, 1);
    // Two half-transparent layers cover 1 - 0.5 * 0.5 = 0.75 of the pixel, about 0xc0 of 0xff.
    EXPECT_NEAR ((int) image.getPixelAt (8, 100).getAlpha(), 0xc0, 2);   // face over cap, both at half alpha
}

TEST (LevelSliderLookAndFeel, RedThumbIsAGradientFace)
{
    Fader fader (juce::Slider::LinearVertical, 30, 200);
    fader.lf.redThumb.set (true);
    const auto image = fader.draw (100.0f);
    uitest::saveForReview (image, "LevelFader-Red");

    // Face from y = 80 to y = 120: 0xffc20101 at the top, 0xfffe0101 at the bottom.
    const auto top = image.getPixelAt (15, 81);
    // Red climbs 60 steps over 40 rows, 1.5 a row, so samples taken a row or two inside the edges
    // stay within the tolerance of 6.
    const auto bottom = image.getPixelAt (15, 118);
    EXPECT_NEAR ((int) top.getRed(), 0xc2, 6);
    EXPECT_NEAR ((int) bottom.getRed(), 0xfe, 6);
    EXPECT_EQ (top.getGreen(), 1);
    EXPECT_EQ (pixel (image, 0, 100), 0xffacacacu);
}

TEST (LevelSliderLookAndFeel, ValueBoxIsDark)
{
    LevelSliderLookAndFeel lf;
    juce::Slider slider;
    // createSliderTextBox() returns a new label that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getARGB(), 0xff404243u);
    EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xffd9d9d9u);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 17.0f);
}
} // namespace
