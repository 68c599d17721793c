/*
 * Gives plate labels one common look and sizes them from their text. Font and text must be set
 * before a label is measured or placed, since both are read back from it.
 */
#include "PlateLabelStyle.h"

#include <app/shell/InterfaceFonts.h>

#include <cmath>

void applyPlateLabelStyle (juce::Label& label, const juce::String& text, float pointHeight, juce::Colour colour,
                           juce::Component& parent, bool accessible, juce::Justification justification)
{
    label.setEditable (false, false);
    label.setWantsKeyboardFocus (false);
    label.setFocusContainerType (juce::Component::FocusContainerType::none);
    label.setAccessible (accessible);
    label.setFont (getUIFontForPointHeight (pointHeight, 0));
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
    label.setText (text, juce::dontSendNotification);
    parent.addAndMakeVisible (label);
}

juce::Rectangle<int> plateLabelSize (const juce::Label& label, int extraHeight)
{
    const auto font = label.getFont();
    // A text 41.3 wide gives 42 + 10 = 52. The 10 matches the 5 pixels juce::Label's default
    // border takes on each side.
    return { (int) std::ceil (font.getStringWidthFloat (label.getText())) + 10, (int) font.getHeight() + extraHeight };
}

void placePlateLabel (juce::Label& label, juce::Point<int> centre, int extraHeight)
{
    label.setBounds (plateLabelSize (label, extraHeight).withCentre (centre));
}
