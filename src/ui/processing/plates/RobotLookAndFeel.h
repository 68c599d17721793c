#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The robot plate's knob: a dark disc under the knob's body picture, a red pointer and the cap
    picture, pointer and cap turned to the nearest of three positions (the sweep's start, middle and
    end), whatever the slider's position between them. */
class RobotLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RobotLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The angle drawn for angle on the sweep from start to end: start up to the first quarter, the
        middle up to the third, then end; an angle outside the sweep is drawn as it is. */
    static float snappedAngle (float angle, float start, float end);

    static constexpr juce::uint32 pointerColour = 0xffcc0a0a;

private:
    std::unique_ptr<juce::Drawable> body, cap;   // 63 x 62 and 43 x 42 pictures

    JUCE_DECLARE_NON_COPYABLE (RobotLookAndFeel)
};
