#include "EffectRotary.h"

EffectRotary::EffectRotary() : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
}

void EffectRotary::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);
    setMouseCursor (juce::MouseCursor::NoCursor);
    pressPosition = juce::Desktop::getMousePosition();
}

void EffectRotary::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    // However far the drag went, the pointer comes back where it was pressed. (A Wayland session does
    // not let a program move the pointer; there it stays where the drag ended.)
    juce::Desktop::setMousePosition (pressPosition);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}
