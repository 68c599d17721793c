/*
 * Binds one channel's pan settings to a knob, a graph and an on/off switch. While bound, a change
 * in the record passes through onPanChanged to the knob and then the graph, and a change of its
 * flag sets the switch. Turning the knob writes nothing by itself: applyToDevice carries its value
 * to the record when called. Showing, hiding and a new attached product all lead to bindToChannel,
 * which drops the old connections before making others.
 */
#include "PanningProcessingPanel.h"

#include "ChannelProcessing.h"

namespace
{
constexpr int nextPage = 1;
constexpr int previousPage = 5;
const juce::Rectangle<int> knobArea { 400, 80, 70, 110 };

// Devices on the console's USB input that offer no panning.
constexpr std::initializer_list<int> withoutPanning { 42, 70, 88, 97, 106, 112 };
} // namespace

PanningProcessingPanel::PanningProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                                MixoraSession::AudioDeviceChannel& channelToShow, Session& sessionToUse,
                                                LocalProperty<int>& attachedProductId)
    : MixoraInputProcessingPanel (pageIndex, processing, juce::translate ("PANNING"), nextPage, previousPage, 0),
      channel (&channelToShow),
      session (&sessionToUse)
{
    addActiveControls (activeLabel, *activeToggle, *this);
    addRotary<PanRotary> (juce::translate ("Pan"), 0.5f, 0.0f, 1.0f, {});
    addChildComponent (graph);

    shown.changed.connect ([this] (bool s) { bindToChannel (s); });
    attachedProductConnection = attachedProductId.changed.connect ([this] (int id) { onAttachedProductChanged (id); });
    // The product may be known already, so its first value is handled here rather than on a
    // change. As shown is still false, this settles availability and leaves the page unbound.
    onAttachedProductChanged (attachedProductId.get());
}

PanningProcessingPanel::~PanningProcessingPanel() = default;

PanRotary& PanningProcessingPanel::getKnob() const
{
    // The cast relies on the PanRotary added in the constructor being the first entry in rotaries.
    return static_cast<PanRotary&> (*rotaries.front());
}

ConsoleChannelSettings* PanningProcessingPanel::findRecord() const
{
    return findChannelProcessing (*channel, *session);
}

void PanningProcessingPanel::onAttachedProductChanged (int productId)
{
    // Availability has to be settled before the binding, which reads it to decide whether the
    // record is followed and the knob appears.
    available = ! isConsoleUsbInputWith (*channel, productId, withoutPanning);
    bindToChannel (shown.get());
}

void PanningProcessingPanel::bindToChannel (bool isShown)
{
    // This part also runs when the page is being hidden, so a hidden page stops following the
    // record.
    panOnConnection.disconnect();
    panConnection.disconnect();
    for (auto& knob : rotaries)
        knob->setVisible (false);

    if (! isShown)
        return;

    if (auto* record = available ? findRecord() : nullptr)
    {
        panOnConnection = record->pan.on.changed.connect ([this] (bool on) { onPanOnChanged (on); });
        panConnection = record->pan.pan.changed.connect ([this] (float pan) { onPanChanged (pan); });
        // The connections report later changes only, so the present state is copied once by hand.
        // Without dontSendNotification the switch would report a click, and buttonClicked would
        // flip the flag back.
        activeToggle->setToggleState (record->pan.on.get(), juce::dontSendNotification);
        onPanChanged (record->pan.pan.get());
        for (auto& knob : rotaries)
            knob->setVisible (true);
    }

    // Also without a record, so that nothing of an earlier binding stays on show.
    updateEnablement();
    resized();
}

void PanningProcessingPanel::onPanOnChanged (bool on)
{
    activeToggle->setToggleState (on, juce::dontSendNotification);
    updateEnablement();
}

void PanningProcessingPanel::onPanChanged (float pan)
{
    // The graph takes the new pan only when showDeviceValue returns true; otherwise it keeps its
    // present bar.
    if (showDeviceValue (getKnob(), pan))
        graph.pan.set (pan);
}

void PanningProcessingPanel::buttonClicked (juce::Button* button)
{
    if (button != activeToggle.get())
        return;

    // The click changes only the record; while the page is bound, onPanOnChanged then brings the
    // switch into line.
    if (auto* record = findRecord())
        record->pan.on.set (! record->pan.on.get());
}

void PanningProcessingPanel::updateEnablement()
{
    const auto* record = findRecord();
    const bool active = processingEnabled->get() && record != nullptr && record->pan.on.get();
    // The graph is hidden rather than dimmed, and paint passes on its visibility when it draws the
    // box in its place.
    graph.setVisible (active && available);
    setKnobsEnabled (active && available);
    repaint();
}

void PanningProcessingPanel::setActiveControlsVisible (bool visible)
{
    activeToggle->setVisible (visible);
    activeLabel.setVisible (visible);
}

void PanningProcessingPanel::applyToDevice()
{
    auto* record = findRecord();
    const auto& knob = getKnob();
    if (record == nullptr || ! available || isHeldBack (knob))
        return;

    // All three move together, and only once the user has turned the knob away from the console's
    // pan: merely showing the page leaves the console's left and right alone.
    const auto v = knob.value.get();
    // After a write the knob and the record agree, so further calls do nothing until one of them
    // moves.
    if (! (v == record->pan.pan.get()))
    {
        record->pan.pan.set (v);
        record->pan.left.set (v);
        record->pan.right.set (v);
    }
}

void PanningProcessingPanel::resized()
{
    MixoraInputProcessingPanel::resized();
    getKnob().setBounds (clampToPage (knobArea));
    layOutActiveControls (activeLabel, *activeToggle);
    graph.setBounds (getGraphArea());
}

void PanningProcessingPanel::paint (juce::Graphics& g)
{
    // The base class paints first, so that the box and its text lie on top.
    MixoraInputProcessingPanel::paint (g);
    paintGraphBox (g, graph.isVisible(), available ? juce::translate ("DEACTIVATED") : juce::String(),
                   juce::Colour (inactiveTextColour));
}
