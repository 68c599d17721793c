/*
 * Builds the font and the label setup that small setting panels share.
 */
#include "SubPanelStyle.h"

#include <app/shell/InterfaceFonts.h>

juce::Font SubPanelStyle::font()
{
    return getUIFontForPointHeight (textPoints, 0);
}

void SubPanelStyle::prepareLabel (juce::Label& label, const juce::String& labelText, juce::Component& parent)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setFont (font());
    label.setColour (juce::Label::textColourId, juce::Colour (text));
    label.setJustificationType (juce::Justification::centred);
    // Clicks pass through the label and its children to whatever lies beneath.
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}
