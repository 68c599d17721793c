/*
 * Ties one input's equaliser record to the page's switches, knobs and graph. Changes in the record
 * arrive over the connections that bindToChannel makes and pass through onEqOnChanged,
 * onBandOnChanged and onKnobValue to the controls and the graph. In the other direction a switch
 * click goes straight into the record, while turned knobs wait for applyToDevice. The record is
 * looked up afresh at each use and may be absent, which counts as inactive. A change of shown or
 * of the attached product leads to a new binding.
 */
#include "EqProcessingPanel.h"

#include "ChannelProcessing.h"
#include "FrequencyRotary.h"

#include <app/shell/InterfaceFonts.h>

namespace
{
constexpr int nextPage = 5;
constexpr int previousPage = 3;
constexpr juce::uint32 lightText = 0xfff9f9f9;
constexpr float bandLabelPoints = 14.0f;

// The band row along the lower edge.
constexpr int bandRowTop = 42;
constexpr int bandRowHeight = 60;
constexpr int bandLabelRoom = 53;
constexpr int bandSwitchSize = 28;
constexpr int bandRowLeft = 46;
constexpr int bandSwitchGap = 24;

using Knob = EqProcessingPanel::Knob;
using Eq = ConsoleChannelSettings::Eq;

// On the console's USB input: the attached devices of High Boost mode, and those whose page shows a
// state text in place of the graph.
constexpr std::initializer_list<int> highBoostProducts { 26, 28 };
// Products 26 and 28 of the list above are here too, so in High Boost mode the graph, whose bands
// are then unbound, stays hidden. A product added there belongs here as well.
constexpr std::initializer_list<int> textProducts { 21, 26, 28, 42, 51, 53, 62, 70, 74, 84, 88, 97, 106, 112 };

/** The record member a knob edits. */
LocalProperty<float>& memberOf (Eq& eq, Knob k)
{
    switch (k)
    {
        case Knob::highBell: return eq.highFrequency;
        case Knob::highGain: return eq.highGain;
        case Knob::highQ: return eq.highQ;
        case Knob::midBell: return eq.midFrequency;
        case Knob::midGain: return eq.midGain;
        case Knob::midQ: return eq.midQ;
        case Knob::lowBell: return eq.lowFrequency;
        case Knob::lowGain: return eq.lowGain;
        case Knob::lowQ:
        case Knob::numKnobs: break;
    }
    return eq.lowQ;
}

/** The graph input a knob feeds. */
LocalProperty<float>& graphInputOf (EqGraph& graph, Knob k)
{
    // Has to pair each knob with the same quantity as memberOf, because onKnobValue puts the value
    // read from one into the other.
    switch (k)
    {
        case Knob::highBell: return graph.highFrequency;
        case Knob::highGain: return graph.highGain;
        case Knob::highQ: return graph.highQ;
        case Knob::midBell: return graph.midFrequency;
        case Knob::midGain: return graph.midGain;
        case Knob::midQ: return graph.midQ;
        case Knob::lowBell: return graph.lowFrequency;
        case Knob::lowGain: return graph.lowGain;
        case Knob::lowQ:
        case Knob::numKnobs: break;
    }
    return graph.lowQ;
}

/** Band 0 high, 1 mid, 2 low: the record's switch, and the graph's. */
LocalProperty<bool>& bandSwitchOf (Eq& eq, int band)
{
    return band == 0 ? eq.highOn : band == 1 ? eq.midOn : eq.lowOn;
}

LocalProperty<bool>& graphSwitchOf (EqGraph& graph, int band)
{
    return band == 0 ? graph.highOn : band == 1 ? graph.midOn : graph.lowOn;
}

// i is 0 for frequency, 1 for gain and 2 for Q: knobAt (1, 2) is 1 * 3 + 2 = 5, midQ. Relies on
// the order of the Knob enum.
Knob knobAt (int band, int i) { return static_cast<Knob> (band * 3 + i); }

/** Gain and Q knobs (not the frequencies) take the hold. */
bool takesHold (int index) { return index >= 0 && index < Knob::numKnobs && index % 3 != 0; }
} // namespace

EqProcessingPanel::EqProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                      MixoraSession::AudioDeviceChannel& channelToShow, Session& sessionToUse,
                                      LocalProperty<int>& attached)
    : MixoraInputProcessingPanel (pageIndex, processing, juce::translate ("EQUALIZER"), nextPage, previousPage, 0),
      channel (&channelToShow),
      session (&sessionToUse),
      attachedProductId (&attached)
{
    addActiveControls (activeLabel, *activeToggle, *this);

    const std::pair<juce::Label*, const char*> labels[] { { &highLabel, "H" }, { &midLabel, "M" }, { &lowLabel, "L" } };
    for (auto* toggle : { highToggle.get(), midToggle.get(), lowToggle.get() })
    {
        prepareSwitch (*toggle, *this);
        addChildComponent (*toggle);
    }
    for (const auto& [label, letter] : labels)
    {
        label->setText (letter, juce::dontSendNotification);   // plain letters, the same in every language
        label->setFont (getUIFontForPointHeight (bandLabelPoints, 1));
        label->setColour (juce::Label::textColourId, juce::Colour (lightText));
        label->setJustificationType (juce::Justification::centred);
        addChildComponent (*label);
    }

    // The nine calls follow the order of the Knob enum, since getKnob uses the enum value as an
    // index into rotaries; swapping two would bind knobs to the wrong members.
    addRotary<FrequencyRotary> (juce::translate ("High Bell"), 10000.0f, 2000.0f, 12000.0f, "Hz");
    addRotary<ParameterRotary> (juce::translate ("High Gain"), 0.0f, -12.0f, 12.0f, "dB");
    addRotary<ParameterRotary> (juce::translate ("High Q"), 0.3f, 0.1f, 10.0f, "dB");
    addRotary<FrequencyRotary> (juce::translate ("Mid Bell"), 400.0f, 200.0f, 2000.0f, "Hz");
    addRotary<ParameterRotary> (juce::translate ("Mid Gain"), 0.0f, -12.0f, 12.0f, "dB");
    addRotary<ParameterRotary> (juce::translate ("Mid Q"), 0.5f, 0.1f, 10.0f, "dB");
    addRotary<FrequencyRotary> (juce::translate ("Low Bell"), 100.0f, 20.0f, 200.0f, "Hz");
    addRotary<ParameterRotary> (juce::translate ("Low Gain"), 0.0f, -12.0f, 12.0f, "dB");
    addRotary<ParameterRotary> (juce::translate ("Low Q"), 0.3f, 0.1f, 10.0f, "dB");

    // One of each gain and Q pair is visible at a time; the hold reads the gain knob's visibility
    // to tell which.
    for (auto q : { highQ, midQ, lowQ })
        getKnob (q).setVisible (false);
    for (auto& knob : rotaries)
        knob->addMouseListener (this, false);

    addChildComponent (graph);

    shown.changed.connect ([this] (bool s) { bindToChannel (s); });
    attachedProductConnection = attached.changed.connect ([this] (int id) { onAttachedProductChanged (id); });
    onAttachedProductChanged (attached.get());
}

EqProcessingPanel::~EqProcessingPanel()
{
    stopTimer();
    // The knobs belong to the base class and outlive this part of the object, so the page must
    // leave their listener lists here.
    for (auto& knob : rotaries)
        knob->removeMouseListener (this);
}

ConsoleChannelSettings* EqProcessingPanel::findRecord() const
{
    return findChannelProcessing (*channel, *session);
}

void EqProcessingPanel::onAttachedProductChanged (int productId)
{
    // Set before the binding, because bindToChannel reads showBands to decide whether the bands
    // are connected and shown.
    showBands = ! isConsoleUsbInputWith (*channel, productId, highBoostProducts);
    setTitle (showBands ? juce::translate ("EQUALIZER") : juce::translate ("High Boost"));
    bindToChannel (shown.get());
}

void EqProcessingPanel::showBandControls (bool visible)
{
    const std::initializer_list<juce::Component*> controls { highToggle.get(), midToggle.get(), lowToggle.get(),
                                                            &highLabel, &midLabel, &lowLabel };
    for (auto* c : controls)
        c->setVisible (visible);
}

void EqProcessingPanel::bindToChannel (bool isShown)
{
    for (auto& c : connections)
        c.disconnect();
    showBandControls (false);

    if (! isShown)
        return;

    if (auto* record = findRecord())
    {
        auto& eq = record->eq;
        connections[0] = eq.on.changed.connect ([this] (bool on) { onEqOnChanged (on); });
        onEqOnChanged (eq.on.get());

        if (showBands)
        {
            showBandControls (true);
            // Slot 0 is the master switch; each band then takes four, its switch and three knobs.
            // High fills 1 to 4, mid 5 to 8 and low 9 to 12, which uses up the array of 13.
            std::size_t next = 1;
            for (int band = 0; band < 3; ++band)
            {
                connections[next++] = bandSwitchOf (eq, band).changed.connect ([this, band] (bool on) { onBandOnChanged (band, on); });
                for (int i = 0; i < 3; ++i)
                {
                    const auto knob = knobAt (band, i);
                    connections[next++] = memberOf (eq, knob).changed.connect ([this, knob] (float v) { onKnobValue (knob, v); });
                }
            }

            // Connecting delivers no present values, so each is now passed through its handler as
            // if it had just changed.
            for (int band = 0; band < 3; ++band)
            {
                onBandOnChanged (band, bandSwitchOf (eq, band).get());
                for (int i = 0; i < 3; ++i)
                    onKnobValue (knobAt (band, i), memberOf (eq, knobAt (band, i)).get());
            }
        }
    }

    updateEnablement();
    resized();
}

void EqProcessingPanel::onEqOnChanged (bool on)
{
    activeToggle->setToggleState (on, juce::dontSendNotification);
    updateEnablement();
}

void EqProcessingPanel::onBandOnChanged (int band, bool on)
{
    auto& toggle = band == 0 ? *highToggle : band == 1 ? *midToggle : *lowToggle;
    toggle.setToggleState (on, juce::dontSendNotification);
    updateEnablement();
    graphSwitchOf (graph, band).set (on);
}

void EqProcessingPanel::onKnobValue (Knob k, float v)
{
    // The graph's frequency, gain and Q are set only here, so a turned knob moves the curve only
    // once the record reports the value. When showDeviceValue returns false the graph keeps what
    // it had.
    if (showDeviceValue (getKnob (k), v))
        graphInputOf (graph, k).set (v);
}

void EqProcessingPanel::buttonClicked (juce::Button* button)
{
    auto* record = findRecord();
    if (record == nullptr)
        return;

    auto& eq = record->eq;
    // Inverts the record's value, not the button's state. The button follows when the record's
    // changed signal comes back through the handlers.
    const auto flip = [] (LocalProperty<bool>& flag) { flag.set (! flag.get()); };

    if (button == activeToggle.get())
        flip (eq.on);
    else if (button == highToggle.get())
        flip (eq.highOn);
    else if (button == midToggle.get())
        flip (eq.midOn);
    else if (button == lowToggle.get())
        flip (eq.lowOn);
}

void EqProcessingPanel::updateEnablement()
{
    auto* record = findRecord();
    // Needs a record, its equaliser on and processing enabled. The master switch is not disabled
    // below, so that the equaliser can be turned back on.
    const bool active = record != nullptr && record->eq.on.get() && processingEnabled->get();
    textInsteadOfGraph = isConsoleUsbInputWith (*channel, attachedProductId->get(), textProducts);
    activeForPaint = active;
    graph.setVisible (active && ! textInsteadOfGraph);

    for (auto* toggle : { highToggle.get(), midToggle.get(), lowToggle.get() })
    {
        toggle->setEnabled (active);
        toggle->setAlpha (active ? 1.0f : 0.5f);
    }

    for (int band = 0; band < 3; ++band)
    {
        // A band that is off loses only its knobs: with the equaliser on and mid off, the M switch
        // still takes clicks while the three mid knobs are disabled.
        const bool bandOn = record != nullptr && bandSwitchOf (record->eq, band).get();
        for (int i = 0; i < 3; ++i)
            getKnob (knobAt (band, i)).setEnabled (active && bandOn);
    }

    repaint();
}

void EqProcessingPanel::applyToDevice()
{
    auto* record = findRecord();
    if (record == nullptr || ! showBands)
        return;

    // Covers hidden knobs too, so a Q that was turned and then swapped out of sight is still
    // handed to writeKnob.
    for (int k = 0; k < numKnobs; ++k)
        writeKnob (getKnob (static_cast<Knob> (k)), memberOf (record->eq, static_cast<Knob> (k)));
}

//==============================================================================
int EqProcessingPanel::knobIndexOf (const juce::Component* c) const
{
    for (std::size_t i = 0; i < rotaries.size(); ++i)
        if (rotaries[i].get() == c)
            return static_cast<int> (i);
    // Mouse events on the page itself arrive at the same handlers; -1 keeps them from starting or
    // stopping a hold.
    return -1;
}

void EqProcessingPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto index = knobIndexOf (e.eventComponent);
    if (! takesHold (index))
        return;

    const auto band = index / 3;
    // Only the band is captured. Which knob shows is read when the hold fires, so the same action
    // swaps in both directions.
    holdAction = [this, band] {
        auto& gain = getKnob (knobAt (band, 1));
        auto& q = getKnob (knobAt (band, 2));
        const bool gainShown = gain.isVisible();
        gain.setVisible (! gainShown);
        q.setVisible (gainShown);
    };
    startTimer (holdMs);
}

void EqProcessingPanel::mouseDrag (const juce::MouseEvent& e)
{
    // A move of 6 px ends the hold, one of 5 does not. Only mouseDown starts the timer, so coming
    // back to the start does not revive it.
    if (knobIndexOf (e.eventComponent) >= 0 && e.getDistanceFromDragStart() > holdSlackPx)
        stopTimer();
}

void EqProcessingPanel::mouseUp (const juce::MouseEvent& e)
{
    if (knobIndexOf (e.eventComponent) >= 0)
        stopTimer();
}

void EqProcessingPanel::timerCallback()
{
    // A juce::Timer repeats until stopped; without this the knobs would swap again every 500 ms
    // while held.
    stopTimer();
    if (holdAction)
        holdAction();
}

//==============================================================================
void EqProcessingPanel::resized()
{
    MixoraInputProcessingPanel::resized();
    layOutActiveControls (activeLabel, *activeToggle);
    graph.setBounds (getGraphArea());

    const auto h = getHeight();
    // At a height of 200 the row's top is 200 - 60 = 140 and the label height 53 - 28 = 25. At 80,
    // room is 38: the top stops at 42 and the label shrinks to 10.
    const auto room = std::max (0, h - bandRowTop);
    const auto top = h - std::min (room, bandRowHeight);
    const auto labelHeight = std::max (0, std::min (room, bandLabelRoom) - bandSwitchSize);

    auto x = bandRowLeft;
    // Low stands leftmost, the reverse of the knob order; before clamping the switches start at x
    // = 46, 98 and 150.
    const std::pair<ToggleButton*, juce::Label*> row[] { { lowToggle.get(), &lowLabel }, { midToggle.get(), &midLabel },
                                                          { highToggle.get(), &highLabel } };
    for (const auto& [toggle, label] : row)
    {
        toggle->setBounds (clampToPage ({ x, top, bandSwitchSize, bandSwitchSize }));
        label->setBounds (clampToPage ({ x, top + bandSwitchSize, bandSwitchSize, labelHeight }));
        x += bandSwitchSize + bandSwitchGap;
    }
}

void EqProcessingPanel::paint (juce::Graphics& g)
{
    MixoraInputProcessingPanel::paint (g);
    // The two flags are never both true, and both are false while the equaliser is inactive.
    paintStateBox (g, graph.isVisible(), textInsteadOfGraph && activeForPaint);
}
