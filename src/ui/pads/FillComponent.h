#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that fills itself with one colour in one shape: the views' dimming layers and panel
    backgrounds. Changing `colour` repaints it. Message thread. */
class FillComponent : public juce::Component
{
public:
    /** shape: 0 rectangle, 1 rounded rectangle with cornerSize, 2 ellipse. Makes no other settings. */
    FillComponent (juce::Colour colour, int shape, float cornerSize);

    void paint (juce::Graphics& g) override;

    LocalProperty<juce::Colour> colour;
    int shape;
    float cornerSize;   // used by shape 1
    int inset = 0;      // the filled area is the bounds reduced by this on every side

private:
    sigslot::scoped_connection colourConnection;

    JUCE_DECLARE_NON_COPYABLE (FillComponent)
};
