#pragma once

#include "ColourPickerLookAndFeel.h"

/** A row of colour swatches to pick one from, over a horizontal slider whose positions are the
    swatch indices. Works on the owner's two values, which must outlive it: the owner learns the choice
    from `selectedIndex`'s `changed` and moves the selection by setting it. An empty list is replaced
    by the twelve default colours while the picker is built. */
class ColourPicker : public juce::Component,
                     private juce::Slider::Listener
{
public:
    using IndexValue = ColourPickerLookAndFeel::IndexValue;
    using ColoursValue = ColourPickerLookAndFeel::ColoursValue;

    ColourPicker (ColoursValue& colours, IndexValue& selectedIndex);
    ~ColourPicker() override;

    /** The twelve pad and channel colours, left to right: what an empty list gets. */
    static std::vector<juce::Colour> defaultColours();

    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }

private:
    void sliderValueChanged (juce::Slider*) override;
    void applyColours();

    ColoursValue& colours;
    IndexValue& selectedIndex;
    ColourPickerLookAndFeel lookAndFeel { selectedIndex, colours };
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    sigslot::scoped_connection coloursConnection;
    sigslot::scoped_connection indexConnection;

    JUCE_DECLARE_NON_COPYABLE (ColourPicker)
};
