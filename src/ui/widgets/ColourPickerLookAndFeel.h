#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Draws a colour picker's slider as a strip of equal swatches with a round marker on the selected
    one. Reads the picker's two values at paint time; both must outlive it. */
class ColourPickerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    using IndexValue = LocalProperty<int>;
    using ColoursValue = LocalProperty<std::vector<juce::Colour>>;

    ColourPickerLookAndFeel (IndexValue& selectedIndex, ColoursValue& colours);

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    /** The marker's diameter: the swatch width or the strip height, whichever is smaller. */
    int getSliderThumbRadius (juce::Slider&) override;

private:
    IndexValue& selectedIndex;
    ColoursValue& colours;

    JUCE_DECLARE_NON_COPYABLE (ColourPickerLookAndFeel)
};
