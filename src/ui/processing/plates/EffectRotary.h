#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The knob of the effect plates: a rotary slider dragged horizontally or vertically, without a text
    box, drawn by its plate's look-and-feel. While a knob is dragged the pointer is hidden; on release
    it comes back where the press began. Everything else (drag sensitivity, snapping to the interval,
    change notification) is the slider's own. */
class EffectRotary : public juce::Slider
{
public:
    EffectRotary();

    /** The slider's press handling, then the pointer is hidden and its desktop position kept. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** The slider's release handling, then the pointer is put back at pressPosition and shown. */
    void mouseUp (const juce::MouseEvent& e) override;

    juce::Point<int> pressPosition;   // the pointer on the desktop when the knob was pressed

private:
    JUCE_DECLARE_NON_COPYABLE (EffectRotary)
};
