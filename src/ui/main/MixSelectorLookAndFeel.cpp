#include "MixSelectorLookAndFeel.h"

#include <app/shell/InterfaceFonts.h>

#include <cmath>

void MixSelectorLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (juce::Colour (0xff000000));
}

juce::Font MixSelectorLookAndFeel::getPopupMenuFont()
{
    return getUIFont (21.0f, 0);
}

void MixSelectorLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth, int& idealHeight)
{
    idealHeight = 32;
    idealWidth = static_cast<int> (std::ceil (getPopupMenuFont().getStringWidthFloat (text))) + 40;
}

void MixSelectorLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                                bool isHighlighted, bool, bool, const juce::String& text, const juce::String&,
                                                const juce::Drawable* icon, const juce::Colour*)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (0xff363636));
        g.fillRect (x + 1, y + 1, w - 2, h - 2);
        g.setColour (juce::Colour (0xffffffff));
    }
    else
    {
        g.setColour (isActive ? juce::Colour (0xffffffff) : juce::Colour (0x80ffffff));
    }

    if (icon != nullptr)
    {
        const int left = juce::jmin (w, 67);
        const juce::Rectangle<float> box ((float) (x + left + 5), (float) (y + 5), (float) juce::jmax (juce::jmin (w - left, 30) - 10, 0),
                                          (float) juce::jmax (h - 10, 0));
        icon->drawWithin (g, box, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }

    g.setFont (getPopupMenuFont());
    g.drawText (text, area, juce::Justification::centred, true);
}
