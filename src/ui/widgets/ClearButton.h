#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** An "x" button drawn in an observable colour (at alpha 0xcc); setting the colour repaints it. */
class ClearButton : public juce::Button
{
public:
    ClearButton();

    LocalProperty<juce::Colour> colour { juce::Colour (0xff424242) };

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    sigslot::scoped_connection colourConnection;

    JUCE_DECLARE_NON_COPYABLE (ClearButton)
};
