/*
 * Styles the mix selector's pop-up menu, leaving the row drawing to drawMixMenuItem. Measuring and
 * drawing both take their font from getPopupMenuFont, so a font change reaches both.
 */
#include "MixSelectorLookAndFeel.h"

#include "MixChoices.h"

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
    // Rounds up before adding 40 px, so that a fraction is not cut off: a text 120.3 wide gives
    // 161.
    idealWidth = static_cast<int> (std::ceil (getPopupMenuFont().getStringWidthFloat (text))) + 40;
}

void MixSelectorLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                                bool isHighlighted, bool, bool, const juce::String& text, const juce::String&,
                                                const juce::Drawable* icon, const juce::Colour*)
{
    drawMixMenuItem (g, area, isActive, isHighlighted, text, icon, 67, getPopupMenuFont());
}
