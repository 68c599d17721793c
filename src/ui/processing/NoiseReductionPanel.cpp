/*
 * Offers a three-way choice in which the property, not the buttons, holds the state. A click
 * writes the chosen value into mode, and the changed signal brings it back through showValue,
 * which sets all the switches together. The switches, labels and values share one index order,
 * which must stay the same in each array.
 */
#include "NoiseReductionPanel.h"

#include "ChoiceColumns.h"
#include "MixoraInputProcessingPanel.h"
#include "SubPanelStyle.h"

namespace
{
constexpr int labelGap = 9;
constexpr int labelHeight = 17;
} // namespace

NoiseReductionPanel::NoiseReductionPanel (LocalProperty<Mode>& modeToEdit)
    : mode (modeToEdit)
{
    setOpaque (true);
    SubPanelStyle::prepareLabel (title, juce::translate ("Noise Reduction"), *this);

    const juce::String texts[] { juce::translate ("Off"), juce::translate ("Low"), juce::translate ("High") };
    for (std::size_t i = 0; i < toggles.size(); ++i)
    {
        toggles[i] = makeActiveToggle();
        toggles[i]->setClickingTogglesState (false);
        toggles[i]->addListener (this);
        addAndMakeVisible (*toggles[i]);
        SubPanelStyle::prepareLabel (labels[i], texts[i], *this);
    }

    // The signal reports later changes only, so the present value is shown by hand once.
    valueConnection = mode.changed.connect ([this] (Mode v) { showValue (v); });
    showValue (mode.get());
}

NoiseReductionPanel::~NoiseReductionPanel()
{
    for (auto& t : toggles)
        t->removeListener (this);
}

void NoiseReductionPanel::showValue (Mode value)
{
    // A value of 3 lights only the second switch, while 4 matches none and clears them all. Not
    // notifying keeps this from acting as a click.
    for (std::size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setToggleState (static_cast<int> (value) == values[i], juce::dontSendNotification);
}

void NoiseReductionPanel::buttonClicked (juce::Button* button)
{
    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (button == toggles[i].get())
            mode.set (Mode { values[i] });
}

void NoiseReductionPanel::resized()
{
    ChoiceColumns::layOut (getLocalBounds(), title,
                           { { toggles[0].get(), &labels[0] }, { toggles[1].get(), &labels[1] }, { toggles[2].get(), &labels[2] } },
                           3, labelGap, labelHeight);
}

void NoiseReductionPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (SubPanelStyle::background));
}
