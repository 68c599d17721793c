/*
 * Offers the filter choices of a microphone channel as a row of exclusive switches. Activation
 * connects to the channel's product and setting and then shows both once, as the signals report
 * later changes only. The product decides how many columns there are, and the setting decides
 * which toggle is on. A click writes only to the channel, and the picture follows when that change
 * comes back.
 */
#include "HpfPanel.h"

#include "ChoiceColumns.h"
#include "MixoraInputProcessingPanel.h"
#include "SubPanelStyle.h"

namespace
{
constexpr int labelGap = 10;
constexpr int labelHeight = 16;
} // namespace

HpfPanel::HpfPanel (MixoraSession::AudioDeviceChannel& channelToShow)
    : channel (channelToShow)
{
    setOpaque (true);
    SubPanelStyle::prepareLabel (title, juce::translate ("High-Pass Filter"), *this);

    const juce::String texts[] { juce::translate ("OFF").toUpperCase(), juce::translate ("75Hz"), juce::translate ("150Hz") };
    for (std::size_t i = 0; i < toggles.size(); ++i)
    {
        toggles[i] = makeActiveToggle();
        // Without this a click on the chosen switch would turn it off on its own, though the
        // channel still holds that choice.
        toggles[i]->setClickingTogglesState (false);
        toggles[i]->addListener (this);
        addAndMakeVisible (*toggles[i]);
        SubPanelStyle::prepareLabel (labels[i], texts[i], *this);
    }

    activeConnection = active.changed.connect ([this] (bool a) { activate (a); });
}

HpfPanel::~HpfPanel()
{
    for (auto& t : toggles)
        t->removeListener (this);
}

void HpfPanel::activate (bool isActive)
{
    // Going inactive only cuts the connections; the toggles keep the last state they showed.
    productConnection.disconnect();
    valueConnection.disconnect();
    if (! isActive)
        return;

    productConnection = channel.product.changed.connect ([this] (std::uint16_t p) { showProduct (p); });
    valueConnection = channel.hpf.changed.connect ([this] (HighPassFiltrable v) { showValue (v); });
    showProduct (channel.product.get());
    showValue (channel.hpf.get());
}

void HpfPanel::showProduct (std::uint16_t product)
{
    twoColumns = product == fixed60HzProduct;
    // The fixed frequency reads the same in every language.
    labels[1].setText (twoColumns ? juce::String ("60Hz") : juce::String ("75Hz"), juce::dontSendNotification);
    toggles[2]->setVisible (! twoColumns);
    labels[2].setVisible (! twoColumns);
    resized();
    // A hidden toggle may not be on, so the state is worked out again once the visibility has
    // changed.
    showValue (channel.hpf.get());
}

void HpfPanel::showValue (HighPassFiltrable value)
{
    // A choice without a column (150 Hz on the fixed 60 Hz product) shows nothing on.
    const auto v = static_cast<int> (value);
    // A toggle's index is the number of its choice: value 1 lights toggles[1] and clears the other
    // two.
    for (std::size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setToggleState (v == static_cast<int> (i) && toggles[i]->isVisible(), juce::dontSendNotification);
}

void HpfPanel::buttonClicked (juce::Button* button)
{
    if (! active.get())
        return;

    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (button == toggles[i].get() && toggles[i]->isVisible())
            channel.hpf.set (HighPassFiltrable { static_cast<std::int32_t> (i) });
}

void HpfPanel::resized()
{
    std::vector<ChoiceColumns::Column> columns { { toggles[0].get(), &labels[0] }, { toggles[1].get(), &labels[1] } };
    // On the two-column product the hidden pair is left out of the layout and keeps its earlier
    // bounds.
    if (! twoColumns)
        columns.push_back ({ toggles[2].get(), &labels[2] });

    ChoiceColumns::layOut (getLocalBounds(), title, columns, twoColumns ? 2 : 3, labelGap, labelHeight);
}

void HpfPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (SubPanelStyle::background));
}
