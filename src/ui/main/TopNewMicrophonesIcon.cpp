/*
 * Draws a red ellipse with a white plus or number on it, and repaints whenever the count property
 * changes.
 */
#include "TopNewMicrophonesIcon.h"

#include <app/shell/InterfaceFonts.h>

Top::NewMicrophonesIcon::NewMicrophonesIcon()
{
    countConnection = count.changed.connect ([this] (int) { repaint(); });
}

void Top::NewMicrophonesIcon::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffe44545));
    g.fillEllipse (getLocalBounds().toFloat());

    g.setColour (juce::Colour (0xffffffff));
    if (count.get() == 1)
    {
        // The two bars cross at (10, 10), which is the middle of a badge 20 pixels square; the
        // coordinates do not scale with the size.
        g.fillRect (6, 9, 8, 2);
        g.fillRect (9, 6, 2, 8);
        return;
    }
    g.setFont (getUIFont (14.0f, 1));
    g.drawText (juce::String (count.get()), getLocalBounds(), juce::Justification::centred, false);
}
