#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The reverb plate's knobs (also the echo plate's filter knobs): a turned face picture with a white
    pointer from the rim inwards. Size 0 is the small face (pointer 13.1 long, 2.1 thick), 1 the large
    face (17.56 / 2.81), 2 the large face with a longer pointer (23.79 / 3.81); other sizes are taken
    as the nearest of these. */
class ReverbLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit ReverbLookAndFeel (int size);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    const int size;                  // 0, 1 or 2
    const float pointerLength;
    const float pointerThickness;

private:
    std::unique_ptr<juce::Drawable> knob;

    JUCE_DECLARE_NON_COPYABLE (ReverbLookAndFeel)
};
