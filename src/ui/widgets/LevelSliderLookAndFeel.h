#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of a channel strip's level fader: a 1 px guide line, a flat grey cap that lights up while
    dragged and turns red while `redThumb` is set, and a dark value box. Horizontal sliders get a
    two-tone hairline track and no thumb. */
class LevelSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LevelSliderLookAndFeel() = default;

    /** Draws the cap's face red; read at paint time (the owner repaints after setting it). */
    LocalProperty<bool> redThumb { false };

    void drawLinearSlider (juce::Graphics&, int x, int y, int w, int h, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int w, int h, float sliderPos, float minSliderPos,
                                     float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int w, int h, float sliderPos, float minSliderPos,
                                float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    JUCE_DECLARE_NON_COPYABLE (LevelSliderLookAndFeel)
};
