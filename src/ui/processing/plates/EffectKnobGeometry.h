#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where a plate look-and-feel draws a knob, from drawRotarySlider's arguments: the largest square
    centred in the bounds, its centre and radius, and the knob's angle. */
struct EffectKnobGeometry
{
    juce::Rectangle<float> square;
    juce::Point<float> centre;
    float radius = 0.0f;
    float angle = 0.0f;   // radians clockwise from twelve o'clock

    static EffectKnobGeometry of (int x, int y, int width, int height, float sliderPos, float startAngle, float endAngle);

    /** Adds a rotation by angle about pivot to g (left in place: the slider's paint ends with the
        context) and draws artwork centred into area, at opacity 1. */
    void drawTurned (juce::Graphics& g, const juce::Drawable& artwork, juce::Rectangle<float> area, juce::Point<float> pivot) const;
};
