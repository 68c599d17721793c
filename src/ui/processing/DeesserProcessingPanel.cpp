/*
 * Ties six knobs, a switch and a graph to the de-esser group of the channel's record. While the
 * page is shown, changes in the record travel through connections to the controls and the graph.
 * In the other direction a click writes the switch at once, while knob turns reach the record
 * through applyToDevice. The record is looked up anew for each of these operations instead of
 * being stored, because it may be absent.
 */
#include "DeesserProcessingPanel.h"

#include "AttackRotary.h"
#include "ChannelProcessing.h"
#include "RatioRotary.h"

namespace
{
constexpr int nextPage = 6;
constexpr int previousPage = 4;

/** The record member each knob edits. */
LocalProperty<float>& memberOf (ConsoleChannelSettings::Deesser& d, DeesserProcessingPanel::Knob k)
{
    using K = DeesserProcessingPanel::Knob;
    switch (k)
    {
        case K::threshold: return d.threshold;
        case K::ratio: return d.ratio;
        case K::attack: return d.attack;
        case K::release: return d.release;
        case K::gain: return d.gain;
        // Frequency uses the return after the switch, so every path returns a reference. numKnobs
        // is a count and must not be passed: it would select the frequency too.
        case K::frequency:
        case K::numKnobs: break;
    }
    return d.frequency;
}
} // namespace

DeesserProcessingPanel::DeesserProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                                MixoraSession::AudioDeviceChannel& channelToShow, Session& sessionToUse)
    : MixoraInputProcessingPanel (pageIndex, processing, juce::translate ("DE-ESSER"), nextPage, previousPage, 0),
      channel (&channelToShow),
      session (&sessionToUse)
{
    addActiveControls (activeLabel, *activeToggle, *this);

    // getKnob uses the enum value as an index into rotaries, so the knobs are added in the order
    // of Knob.
    addRotary<ParameterRotary> (juce::translate ("THRESHOLD"), -20.0f, -60.0f, 0.0f, "dB");
    addRotary<RatioRotary> (juce::translate ("RATIO"), 3.0f, 1.0f, 10.0f, ":1");
    addRotary<AttackRotary> (juce::translate ("ATTACK"), 0.7f, 0.1f, 10.0f, "ms");
    addRotary<AttackRotary> (juce::translate ("RELEASE"), 210.0f, 50.0f, 2000.0f, "ms");
    addRotary<ParameterRotary> (juce::translate ("GAIN"), 0.0f, 0.0f, 9.0f, "dB");
    addRotary<AttackRotary> (juce::translate ("Frequency"), 5000.0f, 1000.0f, 8000.0f, "Hz");

    // Added hidden; updateEnablement decides when the graph appears.
    addChildComponent (graph);
    shown.changed.connect ([this] (bool s) { bindToChannel (s); });
}

DeesserProcessingPanel::~DeesserProcessingPanel() = default;

ConsoleChannelSettings* DeesserProcessingPanel::findRecord() const
{
    return findChannelProcessing (*channel, *session);
}

void DeesserProcessingPanel::bindToChannel (bool isShown)
{
    // The old connections go first, so a page that is hidden or finds no record stops following
    // the one it had.
    for (auto& c : connections)
        c.disconnect();

    auto* record = isShown ? findRecord() : nullptr;
    if (record == nullptr)
        return;

    auto& d = record->deesser;
    connections[0] = d.on.changed.connect ([this] (bool on) { onDeesserOnChanged (on); });
    for (int k = 0; k < numKnobs; ++k)
    {
        const auto knob = static_cast<Knob> (k);
        // Slot 0 belongs to the switch, so knob k takes slot k + 1 and the six knobs fill slots 1
        // to 6.
        connections[static_cast<std::size_t> (k + 1)] = memberOf (d, knob).changed.connect ([this, knob] (float v) {
            onKnobValue (knob, v);
        });
    }

    // A connection reports later changes only, so the present values are loaded by hand.
    onDeesserOnChanged (d.on.get());
    for (int k = 0; k < numKnobs; ++k)
        onKnobValue (static_cast<Knob> (k), memberOf (d, static_cast<Knob> (k)).get());
}

void DeesserProcessingPanel::onDeesserOnChanged (bool on)
{
    // Without a notification the toggle does not report a click, which would make buttonClicked
    // flip the record again.
    activeToggle->setToggleState (on, juce::dontSendNotification);
    // Follows the de-esser's switch alone, while the graph's visibility also depends on the
    // processing switch.
    graph.active.set (on);
    updateEnablement();
}

void DeesserProcessingPanel::onKnobValue (Knob k, float v)
{
    if (! showDeviceValue (getKnob (k), v))
        return;

    // Attack, release and gain have no part in the graph.
    if (k == threshold)
        graph.threshold.set (v);
    else if (k == ratio)
        graph.ratio.set (v);
    else if (k == frequency)
        graph.frequency.set (v);
}

void DeesserProcessingPanel::buttonClicked (juce::Button* button)
{
    if (button != activeToggle.get())
        return;

    // Flips the record and not the button: while the page is bound, the change returns through
    // onDeesserOnChanged, which updates the toggle, the graph and the knobs.
    if (auto* record = findRecord())
        record->deesser.on.set (! record->deesser.on.get());
}

void DeesserProcessingPanel::updateEnablement()
{
    const auto* record = findRecord();
    const bool active = processingEnabled->get() && record != nullptr && record->deesser.on.get();
    graph.setVisible (active);
    setKnobsEnabled (active);
    // paint passes the graph's visibility to the graph box, so the page is redrawn after it may
    // have changed.
    repaint();
}

void DeesserProcessingPanel::applyToDevice()
{
    auto* record = findRecord();
    if (record == nullptr)
        return;

    for (int k = 0; k < numKnobs; ++k)
        writeKnob (getKnob (static_cast<Knob> (k)), memberOf (record->deesser, static_cast<Knob> (k)));
}

void DeesserProcessingPanel::resized()
{
    MixoraInputProcessingPanel::resized();
    layOutActiveControls (activeLabel, *activeToggle);
    graph.setBounds (getGraphArea());
}

void DeesserProcessingPanel::paint (juce::Graphics& g)
{
    MixoraInputProcessingPanel::paint (g);
    paintGraphBox (g, graph.isVisible(), juce::translate ("DEACTIVATED"), juce::Colour (inactiveTextColour));
}
