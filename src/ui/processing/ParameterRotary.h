#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** A processing knob: a rotary slider whose own value is the knob position (0..1) and whose `value`
    holds the parameter in real units. Subclasses choose the law between the two and the value text.
    Turning the knob sets `value`; setting `value` moves the knob.

    Construction is two-phase: a virtual call from this constructor would not reach the subclass, so
    whoever builds a knob calls `initialise` once the knob of its final class exists. */
class ParameterRotary : public juce::Slider
{
public:
    /** labelLayout: 0 labels right of the knob, 1 below it, 2 none. */
    ParameterRotary (const juce::String& name, float minimum, float maximum, const juce::String& unit, int labelLayout);
    ~ParameterRotary() override;

    /** Shows the present `value` with this knob's law and text; call once the knob is complete. */
    void initialise();

    /** The knob position for a real value. */
    virtual float valueToProportion (float v) const;
    /** The real value for a knob position. */
    virtual float proportionToValue (float proportion) const;
    /** The text of the present `value`. */
    virtual juce::String getValueText() const;

    /** Stores the inner disc's colour and repaints. */
    void setKnobColour (juce::Colour colour);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged() override;

    LocalProperty<float> value { 0.0f };   // the parameter in real units
    const float minimum;
    const float maximum;
    const juce::String unit;                // appended to the value text
    // Transparent until the builder sets them; whoever sets the track or arc colour repaints.
    juce::Colour trackColour, knobColour, arcColour;
    juce::Label nameLabel;
    juce::Label valueLabel;                 // written only by the knob itself
    juce::Point<int> pressPosition;         // the pointer on the desktop when the knob was pressed
    const int labelLayout;

protected:
    /** v truncated towards zero, saturating at the ends of int; NaN gives 0. */
    static int truncateToInt (float v) noexcept;

    /** The slider position for a proportion: limited to 0..1, NaN drawn at full scale. */
    static double sliderPosition (float proportion) noexcept;

    /** The knob's square within its bounds, as the labels leave it. */
    juce::Rectangle<float> getKnobArea() const;

    /** The ring's arc, the inner disc and the track, for a knob drawn in area with its arc from
        fromAngle to toAngle (radians clockwise from twelve o'clock). */
    void paintKnob (juce::Graphics& g, juce::Rectangle<float> area, float fromAngle, float toAngle) const;

private:
    void updateDisplay();

    sigslot::scoped_connection valueConnection;

    JUCE_DECLARE_NON_COPYABLE (ParameterRotary)
};
