#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The pitch-shift plate's knob: its picture, pointer included, turned about the knob's centre. */
class PitchShiftLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PitchShiftLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    std::unique_ptr<juce::Drawable> knob;

    JUCE_DECLARE_NON_COPYABLE (PitchShiftLookAndFeel)
};
