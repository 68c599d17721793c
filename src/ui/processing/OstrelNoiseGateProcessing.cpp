/*
 * Edits the channel's noiseGate block through six rotaries and mirrors it in a switch and a graph.
 * The Knob values tie each rotary to a block member, so loops can copy all six in either
 * direction, with the sign of the range turned on the way. Block changes arrive in
 * onNoiseGateParamsChanged; knob turns are collected by applyToDevice into a single write, during
 * which applying keeps the handler from touching the knobs. Both need the full set that
 * bindToChannel builds.
 */
#include "OstrelNoiseGateProcessing.h"

#include "AttackRotary.h"
#include "ChannelProcessing.h"
#include "HysteresisRotary.h"
#include "OnBoardProcessing.h"
#include "OstrelCompressorProcessing.h"

#include <array>
#include <cmath>

namespace
{
constexpr int nextPage = 0;
constexpr int previousPage = 2;

enum Knob
{
    // The order must match both the members table and the sequence of rotaries added in
    // bindToChannel; a mismatch would write one knob's value into another's field.
    threshold,
    attack,
    hold,
    release,
    range,
    hysteresis,
    numKnobs
};

/** The block's member of a knob; RANGE shows the member times -1. */
float NoiseGateParams::* const members[numKnobs] { &NoiseGateParams::thresholdDb, &NoiseGateParams::attackMs,
                                                   &NoiseGateParams::holdS,       &NoiseGateParams::releaseS,
                                                   &NoiseGateParams::rangeDb,     &NoiseGateParams::hysteresis };

float shownValue (const NoiseGateParams& p, int k) noexcept
{
    // A stored range of -40 dB is shown as 40; applyToDevice turns the sign back.
    const auto v = p.*members[k];
    return k == range ? -v : v;
}

void setIfFinite (LocalProperty<float>& property, float v)
{
    if (std::isfinite (v))
        property.set (v);
}
} // namespace

OstrelNoiseGateProcessing::OstrelNoiseGateProcessing (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                                      MixoraSession::AudioDeviceChannel& channelToShow,
                                                      const MeterLevels& levels, LocalProperty<int>& attached)
    : MixoraInputProcessingPanel (pageIndex, processing, juce::translate ("NOISE_GATE"), nextPage, previousPage, 0),
      channel (&channelToShow),
      levelSource (&levels),
      attachedProductId (&attached)
{
    addActiveControls (activeLabel, *activeToggle, *this);
    addChildComponent (graph);

    shown.changed.connect ([this] (bool s) { bindToChannel (s); });
    attachedProductConnection = attached.changed.connect ([this] (int id) { onAttachedProductChanged (id); });
    // Inside the constructor the virtual bindToChannel resolves to this class's version, even for
    // a derived page. With shown still false it builds nothing.
    onAttachedProductChanged (attached.get());
}

OstrelNoiseGateProcessing::~OstrelNoiseGateProcessing() = default;

void OstrelNoiseGateProcessing::bindToChannel (bool isShown)
{
    paramsConnection.disconnect();
    clearRotaries();
    if (! isShown)
        return;

    if (available)
    {
        const auto p = channel->noiseGate.get();
        // Goes through shownValue so that the range is compared with its positive limits, 0 to
        // 100, and not with its stored negative value.
        const auto start = [&p] (int k, float lo, float hi) { return onBoardKnobStart (shownValue (p, k), lo, hi); };
        addRotary<ParameterRotary> (juce::translate ("THRESHOLD"), start (threshold, -60.0f, 0.0f), -60.0f, 0.0f, "dB");
        addRotary<AttackRotary> (juce::translate ("ATTACK"), start (attack, 0.1f, 1000.0f), 0.1f, 1000.0f, "ms");
        addRotary<AttackRotary> (juce::translate ("HOLD"), start (hold, 0.05f, 2.0f), 0.05f, 2.0f, "s");
        addRotary<AttackRotary> (juce::translate ("RELEASE"), start (release, 0.05f, 2.0f), 0.05f, 2.0f, "s");
        addGateRangeRotary (juce::translate ("RANGE"), start (range, 0.0f, 100.0f), 0.0f, 100.0f, "dB", isConsoleChannel (*channel));
        addRotary<HysteresisRotary> (juce::translate ("HYSTERESYS"), start (hysteresis, 0.0f, 1.0f), 0.0f, 1.0f, "");
        for (int k = 0; k < numKnobs; ++k)
            showDeviceValue (*rotaries[static_cast<std::size_t> (k)], shownValue (p, k));
    }

    // The new knobs need a layout, which JUCE does not trigger when the page keeps its size.
    resized();
    paramsConnection = channel->noiseGate.changed.connect ([this] (const NoiseGateParams& p) { onNoiseGateParamsChanged (p); });
    // Brings the switch, the graph and the knobs' enabled state up to date, since connecting alone
    // reports nothing.
    onNoiseGateParamsChanged (channel->noiseGate.get());
}

void OstrelNoiseGateProcessing::onNoiseGateParamsChanged (const NoiseGateParams& p)
{
    // Set silently, because a notified change would count as a click and toggle the block back.
    activeToggle->setToggleState (p.enabled, juce::dontSendNotification);
    setIfFinite (graph.threshold, p.thresholdDb);
    setIfFinite (graph.hysteresis, p.hysteresis);
    graph.active.set (p.enabled);
    repaint();
    updateEnablement();

    // Skipped during the page's own write, so a knob in use is not moved by its own value coming
    // back.
    if (available && ! applying && rotaries.size() == numKnobs)
        for (int k = 0; k < numKnobs; ++k)
            showDeviceValue (*rotaries[static_cast<std::size_t> (k)], shownValue (p, k));
}

void OstrelNoiseGateProcessing::onAttachedProductChanged (int productId)
{
    // Settled before the new binding, which builds knobs only when this is true.
    available = ! (isConsoleUsbInput (*channel) && OstrelCompressorProcessing::offersNoKnobs (productId));
    bindToChannel (shown.get());
}

bool OstrelNoiseGateProcessing::isActive() const
{
    return channel->noiseGate.get().enabled && processingEnabled->get();
}

void OstrelNoiseGateProcessing::updateEnablement()
{
    const bool active = isActive();
    textInsteadOfGraph = isConsoleUsbInput (*channel)
                         && OstrelCompressorProcessing::showsStatusInsteadOfGraph (attachedProductId->get());
    // The graph is hidden when the gate or the panel's processing is off, and also when a state
    // text takes its place.
    graph.setVisible (active && ! textInsteadOfGraph);
    if (available)
        setKnobsEnabled (active);
    repaint();
}

void OstrelNoiseGateProcessing::buttonClicked (juce::Button* button)
{
    if (button != activeToggle.get())
        return;
    auto next = channel->noiseGate.get();
    next.enabled = ! next.enabled;
    channel->noiseGate.set (next);
}

void OstrelNoiseGateProcessing::applyToDevice()
{
    // Comes before the return below, so the level reaches the graph even when the page has no
    // knobs.
    graph.level.set (onBoardInputLevel (*levelSource));
    if (! available || rotaries.size() != numKnobs)
        return;

    const auto block = channel->noiseGate.get();
    // Starting from a copy of the block keeps the enabled state and the fields of held-back knobs
    // as they are.
    auto next = block;
    bool differs = false;
    for (int k = 0; k < numKnobs; ++k)
    {
        const auto& knob = *rotaries[static_cast<std::size_t> (k)];
        if (isHeldBack (knob))
            continue;
        // A knob at 40 is stored as -40. At 0 the result is -0, which compares equal to a stored 0
        // and so causes no write.
        const auto v = k == range ? -knob.value.get() : knob.value.get();
        auto& field = next.*members[k];
        if (field != v)
        {
            field = v;
            differs = true;
        }
    }

    // A tick in which no knob differs ends here, without setting the block.
    if (! differs)
        return;

    applying = true;
    // However many knobs were turned since the last tick, the block is set once.
    channel->noiseGate.set (next);
    applying = false;
}

void OstrelNoiseGateProcessing::resized()
{
    MixoraInputProcessingPanel::resized();
    layOutActiveControls (activeLabel, *activeToggle);
    graph.setBounds (getGraphArea());
}

void OstrelNoiseGateProcessing::paint (juce::Graphics& g)
{
    MixoraInputProcessingPanel::paint (g);
    // The state text needs an active gate, just as the graph does, so a gate that is off shows
    // neither.
    paintStateBox (g, graph.isVisible(), textInsteadOfGraph && isActive());
}
