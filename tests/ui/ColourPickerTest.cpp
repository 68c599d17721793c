/*
 * Checks that ColourPicker keeps its slider in step with two values held outside it, a colour list
 * and the index of the chosen colour. The tests change one side and read the other: a new list
 * alters the slider's range, a click alters the index, and an index set from outside moves the
 * slider. The drawing tests paint the slider straight into a blank image and read single pixels,
 * at positions worked out from the swatch width, which is the slider's width divided by the number
 * of colours.
 */
#include "UiImages.h"

#include <ui/widgets/ColourPicker.h>

#include <gtest/gtest.h>

namespace
{
using uitest::pixel;

// Declared before the picker in each test, so it is destroyed after the picker that was given its
// members.
struct PickerValues
{
    ColourPicker::ColoursValue colours;
    ColourPicker::IndexValue index { 0 };
};

juce::Image paintSlider (ColourPicker& picker)
{
    auto& slider = picker.getSlider();
    auto image = uitest::blankImage (slider.getWidth(), slider.getHeight());
    juce::Graphics g (image);
    // The three slider positions are passed as 0, yet the tests find the marker at the selected
    // index, so its place must not depend on these arguments.
    slider.getLookAndFeel().drawLinearSlider (g, 0, 0, slider.getWidth(), slider.getHeight(), 0.0f, 0.0f, 0.0f,
                                              juce::Slider::LinearHorizontal, slider);
    return image;
}

TEST (ColourPicker, EmptyListGetsTheDefaultColoursWhileBuilding)
{
    PickerValues values;
    std::vector<std::vector<juce::Colour>> seen;
    // Connected before the picker exists, because the change to be counted happens inside its
    // constructor.
    sigslot::scoped_connection c = values.colours.changed.connect ([&] (const std::vector<juce::Colour>& v) { seen.push_back (v); });

    ColourPicker picker (values.colours, values.index);

    ASSERT_EQ (seen.size(), 1u);
    ASSERT_EQ (values.colours.get().size(), 12u);
    EXPECT_EQ (values.colours.get().front().getARGB(), 0xffff0000u);
    EXPECT_EQ (values.colours.get().back().getARGB(), 0xffff00b8u);
    // The slider's values are indices, so 12 colours give a maximum of 11.
    EXPECT_EQ (picker.getSlider().getMaximum(), 11.0);
    EXPECT_EQ (picker.getSlider().getInterval(), 1.0);
}

TEST (ColourPicker, OwnListIsKept)
{
    PickerValues values;
    values.colours.set ({ juce::Colour (0xff112233), juce::Colour (0xff445566) });
    ColourPicker picker (values.colours, values.index);
    EXPECT_EQ (values.colours.get().size(), 2u);
    EXPECT_EQ (picker.getSlider().getMaximum(), 1.0);

    values.colours.set (ColourPicker::defaultColours());
    EXPECT_EQ (picker.getSlider().getMaximum(), 11.0);
}

TEST (ColourPicker, ClickingTheFourthSwatchSelectsIndexThree)
{
    PickerValues values;
    ColourPicker picker (values.colours, values.index);
    picker.setSize (298, 24);   // the slider is 288 wide: 24 px swatches
    picker.setVisible (true);
    EXPECT_EQ (picker.getSlider().getBounds(), juce::Rectangle<int> (5, 0, 288, 24));

    int changes = 0;
    sigslot::scoped_connection c = values.index.changed.connect ([&] (const int&) { ++changes; });

    auto& slider = picker.getSlider();
    // The middle of swatch 3: 3 x 24 + 12 = 84, inside its range of 72 to 95.
    const auto click = uitest::mouseEventAt (slider, { 3 * 24 + 12.0f, 12.0f });
    slider.mouseDown (click);
    slider.mouseUp (click);

    EXPECT_EQ (values.index.get(), 3);
    EXPECT_EQ (changes, 1);
}

TEST (ColourPicker, OutsideSelectionMovesTheSliderWithoutEcho)
{
    PickerValues values;
    ColourPicker picker (values.colours, values.index);
    int changes = 0;
    sigslot::scoped_connection c = values.index.changed.connect ([&] (const int&) { ++changes; });

    values.index.set (7);
    EXPECT_EQ (picker.getSlider().getValue(), 7.0);
    // The one change is the set above; a second would mean the slider had written its value back.
    EXPECT_EQ (changes, 1);
}

TEST (ColourPicker, MarkerIsAsWideAsASwatch)
{
    PickerValues values;
    values.index.set (4);
    ColourPicker picker (values.colours, values.index);
    picker.setSize (298, 24);
    // Read only after the picker is built: until then the list is empty and has no element 4.
    const auto colour = values.colours.get()[4].getARGB();

    const auto image = paintSlider (picker);
    EXPECT_EQ (pixel (image, 4 * 24 + 12, 12), colour);
    EXPECT_EQ (pixel (image, 4 * 24 + 12, 2), colour);    // above the 7 px strip: the marker
    EXPECT_EQ (pixel (image, 3 * 24 + 12, 2), 0u);
    EXPECT_EQ (pixel (image, 3 * 24 + 12, 12), values.colours.get()[3].getARGB());
    EXPECT_LT (image.getPixelAt (0, 9).getAlpha(), 0x40);   // the first swatch's rounded end
    EXPECT_EQ (pixel (image, 4, 12), 0xffff0000u);
    EXPECT_EQ (pixel (image, 2 * 24, 9), values.colours.get()[2].getARGB());   // square between swatches
    uitest::saveForReview (image, "ColourPicker-288x24");
}

TEST (ColourPicker, MarkerIsCentredOnAWiderSwatch)
{
    PickerValues values;
    values.index.set (2);
    ColourPicker picker (values.colours, values.index);
    picker.setSize (610, 20);   // slider 600 x 20: swatches of 50, a 20 px marker
    const auto colour = values.colours.get()[2].getARGB();

    const auto image = paintSlider (picker);
    EXPECT_EQ (pixel (image, 125, 1), colour);       // top of the circle (centre 125, 10)
    EXPECT_EQ (pixel (image, 125, 18), colour);
    EXPECT_EQ (pixel (image, 114, 3), 0u);            // 15 px free at each side, above the strip
    EXPECT_EQ (pixel (image, 136, 3), 0u);
    EXPECT_EQ (pixel (image, 117, 10), colour);
    uitest::saveForReview (image, "ColourPicker-600x20");
}

TEST (ColourPicker, NothingToDrawForAnEmptyListOrAnIndexOutside)
{
    PickerValues values;
    ColourPicker picker (values.colours, values.index);
    picker.setSize (298, 24);

    // One past the last index, 11, so no swatch matches.
    values.index.set (12);
    auto image = paintSlider (picker);
    EXPECT_EQ (pixel (image, 4 * 24 + 12, 2), 0u);   // no marker
    EXPECT_NE (pixel (image, 4 * 24 + 12, 12), 0u);  // the strip

    // Defaults fill an empty list only during construction; a list emptied later stays empty, and
    // the slider's range shrinks to nothing.
    values.colours.set ({});
    EXPECT_EQ (picker.getSlider().getMaximum(), 0.0);
    EXPECT_EQ (picker.getSlider().getLookAndFeel().getSliderThumbRadius (picker.getSlider()), 0);
    image = paintSlider (picker);
    EXPECT_EQ (pixel (image, 4 * 24 + 12, 12), 0u);
}
} // namespace
