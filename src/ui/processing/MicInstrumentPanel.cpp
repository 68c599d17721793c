/*
 * Shows an input's type as a switch and lets a click change it. The type property holds the state:
 * a click writes it, its signal reaches showValue, and showValue sets both the toggle and the
 * partner flag. The constructor calls showValue once, so both are right before the first change.
 */
#include "MicInstrumentPanel.h"

#include "MixoraInputProcessingPanel.h"
#include "SubPanelStyle.h"

#include <algorithm>

namespace
{
constexpr int textTop = 37;
}

MicInstrumentPanel::MicInstrumentPanel (LocalProperty<int>& type, LocalProperty<bool>& phantomEnabled)
    : toggle (makeActiveToggle()), microphoneType (type), phantomPowerEnabled (phantomEnabled)
{
    setOpaque (true);
    toggle->setClickingTogglesState (false);
    toggle->addListener (this);
    addAndMakeVisible (*toggle);

    valueConnection = microphoneType.changed.connect ([this] (int v) { showValue (v); });
    showValue (microphoneType.get());
}

MicInstrumentPanel::~MicInstrumentPanel()
{
    toggle->removeListener (this);
}

void MicInstrumentPanel::showValue (int value)
{
    toggle->setToggleState (value == instrumentValue, juce::dontSendNotification);
    phantomPowerEnabled.set (value != instrumentValue);
}

void MicInstrumentPanel::buttonClicked (juce::Button* button)
{
    // Types other than these two count as not instrument: from 0 a click writes 1, the next one
    // writes 3, and 0 does not come back.
    if (button == toggle.get())
        microphoneType.set (microphoneType.get() == instrumentValue ? microphoneValue : instrumentValue);
}

void MicInstrumentPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    toggle->setBounds ((w - SubPanelStyle::toggleSize) / 2, 0, SubPanelStyle::toggleSize, SubPanelStyle::toggleSize);
    // A panel only 30 high gets y = 30 and an empty text area, not a negative height.
    const auto y = std::min (h, textTop);
    textArea = { 0, y, w, h - y };
}

void MicInstrumentPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (SubPanelStyle::background));
    g.setColour (juce::Colour (SubPanelStyle::text));
    g.setFont (SubPanelStyle::font());
    // The word reads the same in every language.
    g.drawText ("Instrument", textArea, juce::Justification::centredLeft, true);
}
