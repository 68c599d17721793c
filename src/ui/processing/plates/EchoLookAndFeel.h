#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The echo plate's big knobs: a ring of 19 amber ticks that stay still (-135 to +135 degrees in
    steps of 15), and the knob picture, two thirds of the knob's side, turned about a point 3 px below
    the knob's centre. */
class EchoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    EchoLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    static constexpr juce::uint32 tickColour = 0xffffda1b;
    static constexpr int numTicks = 19;

private:
    std::unique_ptr<juce::Drawable> knob;

    JUCE_DECLARE_NON_COPYABLE (EchoLookAndFeel)
};
