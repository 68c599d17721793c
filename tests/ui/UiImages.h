#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
/** A cleared ARGB image of the component's size with the component (and its children) painted in. */
juce::Image paintComponent (juce::Component& component);

/** A cleared ARGB image of w x h. */
juce::Image blankImage (int w, int h);

/** The pixel at (x, y) as 0xAARRGGBB (unpremultiplied). */
juce::uint32 pixel (const juce::Image& image, int x, int y);

/** True when each channel of a and b (0xAARRGGBB) differs by at most tolerance: premultiplied storage
    rounds semi-transparent pixels. */
bool colourNear (juce::uint32 a, juce::uint32 b, int tolerance = 2);

/** True when an X display is there for windows, alerts and the desktop's monitor list. */
bool hasDisplay();

/** Saves image as <build>/tests/ui/images/<name>.png for a person to look at; returns the file. */
juce::File saveForReview (const juce::Image& image, const juce::String& name);

/** The file saveForReview would write for name (its folder made, any old file removed). */
juce::File reviewFile (const juce::String& name);

/** A mouse event at position in component, from the main mouse source. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position);
} // namespace uitest
