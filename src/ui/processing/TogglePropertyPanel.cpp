/*
 * Shows a boolean property as a switch with painted text and edits it on a click. Setting active
 * makes or drops the property's connection through activate. A click writes only the property, and
 * the change signal then moves the switch. Whether the switch is enabled is kept apart from
 * whether it is active.
 */
#include "TogglePropertyPanel.h"

#include "MixoraInputProcessingPanel.h"
#include "SubPanelStyle.h"

#include <algorithm>

namespace
{
constexpr int textGap = 9;
}

TogglePropertyPanel::TogglePropertyPanel (LocalProperty<bool>& propertyToEdit, juce::String textToShow)
    : toggle (makeActiveToggle()), property (propertyToEdit), text (std::move (textToShow))
{
    setOpaque (true);
    // The switch must not flip itself, since its state is to come from the property alone.
    toggle->setClickingTogglesState (false);
    toggle->addListener (this);
    addAndMakeVisible (*toggle);

    activeConnection = active.changed.connect ([this] (bool a) { activate (a); });
    enabledConnection = toggleEnabled.changed.connect ([this] (bool e) { enableToggle (e); });
}

TogglePropertyPanel::~TogglePropertyPanel()
{
    // The subscription ends before the members it reaches go.
    active.set (false);
    toggle->removeListener (this);
}

void TogglePropertyPanel::activate (bool isActive)
{
    // Dropping the connection serves both cases; once inactive, the switch keeps the last state it
    // showed.
    propertyConnection.disconnect();
    if (! isActive)
        return;

    propertyConnection = property.changed.connect ([this] (bool on) { toggle->setToggleState (on, juce::dontSendNotification); });
    toggle->setToggleState (property.get(), juce::dontSendNotification);
}

void TogglePropertyPanel::enableToggle (bool enabled)
{
    toggle->setEnabled (enabled);
    toggle->setAlpha (enabled ? 1.0f : SubPanelStyle::disabledAlpha);
    // The panel paints the text itself, so dimming the switch alone would leave the text as it
    // was.
    repaint();
}

void TogglePropertyPanel::buttonClicked (juce::Button* button)
{
    if (button == toggle.get() && active.get())
        property.set (! property.get());
}

void TogglePropertyPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At 100 by 28 the switch is 28 square and the text starts at x = 37, 63 wide.
    const auto side = std::min (w, h);
    toggle->setBounds (0, 0, side, side);

    if (w < h)
    {
        const auto y = std::min (h, w + textGap);
        textArea = { 0, y, w, h - y };
    }
    else
    {
        const auto x = std::min (w, h + textGap);
        textArea = { x, 0, w - x, h };
    }
}

void TogglePropertyPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (SubPanelStyle::background));
    g.setColour (juce::Colour (toggleEnabled.get() ? SubPanelStyle::text : SubPanelStyle::dimmedText));
    g.setFont (SubPanelStyle::font());
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}
