#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A drawable button on a coloured rounded tile with an optional shape (rounded rectangle or ellipse)
    whose colour follows the toggle state. With repeat-while-held on, holding it down clicks again and
    again: first after 300 ms + 140 ms, then every 140 ms, and every 60 ms once more than ten repeats
    have come; the release adds the ordinary click of the press. */
class ColouredDrawableButton : public juce::DrawableButton,
                               private juce::MultiTimer
{
public:
    /** shapeStyle: 0 rounded rectangle, 1 ellipse, anything else no shape. */
    ColouredDrawableButton (const juce::String& name, juce::Colour fillColour, int shapeStyle);
    ~ColouredDrawableButton() override;

    /** Painted over the whole bounds first. */
    void setBackgroundColour (juce::Colour colour);
    /** The full-size tile under the shape; transparent: no tile. */
    void setFillColour (juce::Colour colour);
    /** The shape's colour with the toggle state off and on; a transparent off colour draws no shape.
        Does not repaint. */
    void setShapeColours (juce::Colour off, juce::Colour on);
    /** Turns press-and-hold auto-repeat on (for good). */
    void setRepeatWhileHeld();
    /** The period of the auto-repeat now running in ms; 0 while the hold delay runs, when not held
        and without auto-repeat. */
    int getRepeatIntervalMs() const;
    /** The image's indent as a share of the larger side (0.125 at first); lays the image out again. */
    void setEdgeIndentProportion (float proportion);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    enum TimerIds { holdDelayTimer = 0, repeatTimer = 1 };
    static constexpr int holdDelayMs = 300;
    static constexpr int slowRepeatMs = 140;
    static constexpr int fastRepeatMs = 60;
    static constexpr int repeatsBeforeFast = 10;

    void timerCallback (int timerId) override;

    int repeatCount = 0;             // auto-repeat ticks since the last press
    bool repeatWhileHeld = false;
    float edgeIndentProportion = 0.125f;  // image indent as a share of the larger side
    juce::Colour shapeColour { 0x00000000 };
    juce::Colour shapeColourOn { 0x00000000 };
    juce::Colour fillColour;
    juce::Colour backgroundColour { 0x00000000 };
    int shapeStyle;

    JUCE_DECLARE_NON_COPYABLE (ColouredDrawableButton)
};
