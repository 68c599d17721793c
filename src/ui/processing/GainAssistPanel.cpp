/*
 * Shows a gain assist mode as three switches of which exactly one is lit, and writes the mode
 * chosen by a click. A click lights nothing itself: buttonClicked sets the property, and the
 * property's changed signal lights the switch through showValue. The constructor calls showValue
 * once for the present value.
 */
#include "GainAssistPanel.h"

#include "ChoiceColumns.h"
#include "MixoraInputProcessingPanel.h"
#include "SubPanelStyle.h"

namespace
{
constexpr int labelGap = 10;
constexpr int labelHeight = 16;
// "Dynamic" is longer than its column in some languages: its label spills over its neighbours.
constexpr int dynamicLabelSpill = 10;
} // namespace

GainAssistPanel::GainAssistPanel (LocalProperty<Mode>& modeToEdit, bool extendedOffToUse)
    : mode (modeToEdit), extendedOff (extendedOffToUse)
{
    setOpaque (true);
    SubPanelStyle::prepareLabel (title, juce::translate ("Gain Assist"), *this);

    const juce::String texts[] { juce::translate ("Off"), juce::translate ("Auto"), juce::translate ("Dynamic") };
    for (std::size_t i = 0; i < toggles.size(); ++i)
    {
        toggles[i] = makeActiveToggle();
        // Otherwise a button would flip its own state on a click, and a second click on the lit
        // choice would put it out.
        toggles[i]->setClickingTogglesState (false);
        toggles[i]->addListener (this);
        addAndMakeVisible (*toggles[i]);
        SubPanelStyle::prepareLabel (labels[i], texts[i], *this);
    }

    valueConnection = mode.changed.connect ([this] (Mode v) { showValue (v); });
    showValue (mode.get());
}

GainAssistPanel::~GainAssistPanel()
{
    for (auto& t : toggles)
        t->removeListener (this);
}

void GainAssistPanel::showValue (Mode value)
{
    const auto v = static_cast<int> (value);
    // No notification, since in JUCE one acts as a click and would come back through buttonClicked
    // to write the mode again.
    toggles[1]->setToggleState (v == autoValue, juce::dontSendNotification);
    toggles[2]->setToggleState (v == dynamicValue, juce::dontSendNotification);
    // Tested by exclusion, so 2, 22 and another value such as 5 light Off alike.
    toggles[0]->setToggleState (v != autoValue && v != dynamicValue, juce::dontSendNotification);
}

void GainAssistPanel::buttonClicked (juce::Button* button)
{
    if (button == toggles[0].get())
        mode.set (Mode { offValue() });
    else if (button == toggles[1].get())
        mode.set (Mode { autoValue });
    else if (button == toggles[2].get())
        mode.set (Mode { dynamicValue });
}

void GainAssistPanel::resized()
{
    const auto cells = ChoiceColumns::layOut (getLocalBounds(), title,
                                              { { toggles[0].get(), &labels[0] }, { toggles[1].get(), &labels[1] },
                                                { toggles[2].get(), &labels[2] } },
                                              3, labelGap, labelHeight);
    // Grows the cell by 10 px on every side, so one 50 px wide becomes 70.
    labels[2].setBounds (cells[2].expanded (dynamicLabelSpill));
}

void GainAssistPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (SubPanelStyle::background));
}
