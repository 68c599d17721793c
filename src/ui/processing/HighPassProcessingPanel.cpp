/*
 * Binds the page to the processing record of one channel and keeps controls, graph and record in
 * step. A change of the attached device picks full or simple mode and then binds again; showing
 * the page binds it and hiding it unbinds it. Record changes come in through the connections and
 * move the toggles, knobs and graph. Clicks write straight to the record, whereas knob turns wait
 * until applyToDevice is called. The record is looked up again at each use and never stored, so
 * every user of findRecord has to cope with null.
 */
#include "HighPassProcessingPanel.h"

#include "ChannelProcessing.h"
#include "FrequencyRotary.h"
#include "SlopeRotary.h"

#include <app/shell/InterfaceFonts.h>

namespace
{
constexpr int nextPage = 4;
constexpr int previousPage = 2;

// On the console's USB input, the attached devices whose filter has fixed frequencies.
constexpr std::initializer_list<int> simpleProducts { 26, 28, 51, 53, 62, 74, 84 };

constexpr float lowerFrequency = 75.0f;
constexpr float higherFrequency = 150.0f;
constexpr float fixed60Frequency = 60.0f;

// Simple mode's layout.
const juce::Rectangle<int> simpleNavigation { 185, 14, 312, 28 };
// The bottom of simpleNavigation, 14 + 28, plus a gap of 36 puts the row at 78.
constexpr int switchRowTop = 14 + 28 + 36;
constexpr int gridLeft = 241;
constexpr int switchSize = 43;
constexpr int switchColumnGap = 26;
constexpr int captionGap = 10;
constexpr float captionPoints = 22.0f;
constexpr float disabledSwitchAlpha = 0.4f;
constexpr juce::uint32 captionColour = 0xffffffff;
} // namespace

HighPassProcessingPanel::HighPassProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                                  MixoraSession::AudioDeviceChannel& channelToShow, Session& sessionToUse,
                                                  LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60Hz)
    : MixoraInputProcessingPanel (pageIndex, processing, juce::translate ("HIGH PASS FILTER"), nextPage, previousPage, 0),
      channel (&channelToShow),
      session (&sessionToUse),
      fixed60HzMode (&fixed60Hz)
{
    addActiveControls (activeLabel, *activeToggle, *this);

    for (auto* s : { switch60Hz.get(), switch75Hz.get(), switch150Hz.get() })
    {
        prepareSwitch (*s, *this);
        // Added hidden: bindToChannel decides which switches show, and updateEnablement does the
        // same for the graph.
        addChildComponent (*s);
    }
    addChildComponent (graph);

    shown.changed.connect ([this] (bool s) { bindToChannel (s); });
    // This signal belongs to the caller's property, so a scoped connection has to cut it when the
    // page goes. The one above needs no holder, since shown is a member and dies with the page.
    attachedProductConnection = attachedProductId.changed.connect ([this] (int id) { onAttachedProductChanged (id); });
    // The signal reports later changes only, so the present product is passed in by hand to choose
    // the first mode.
    onAttachedProductChanged (attachedProductId.get());
}

HighPassProcessingPanel::~HighPassProcessingPanel() = default;

ConsoleChannelSettings* HighPassProcessingPanel::findRecord() const
{
    return findChannelProcessing (*channel, *session);
}

void HighPassProcessingPanel::disconnectRecord()
{
    for (auto& c : connections)
        c.disconnect();
}

void HighPassProcessingPanel::onAttachedProductChanged (int productId)
{
    simpleMode = false;
    disconnectRecord();
    clearRotaries();
    // The mode is chosen only after the old connections and knobs are gone, so none of them meets
    // the new mode; the binding that follows builds the controls for it.
    simpleMode = isConsoleUsbInputWith (*channel, productId, simpleProducts);
    bindToChannel (shown.get());
}

void HighPassProcessingPanel::bindToChannel (bool isShown)
{
    // A binding starts from nothing: no knobs and no switches of an earlier one (of the other mode).
    disconnectRecord();
    clearRotaries();
    for (auto* s : { switch60Hz.get(), switch75Hz.get(), switch150Hz.get() })
        s->setVisible (false);

    if (! isShown)
    {
        resized();
        return;
    }

    auto* record = findRecord();
    if (record == nullptr)
    {
        resized();
        return;
    }

    auto& hpf = record->highPass;
    connections[0] = hpf.on.changed.connect ([this] (bool on) { onHpfOnChanged (on); });
    connections[1] = hpf.frequency.changed.connect ([this] (float f) { onFrequencyChanged (f); });
    connections[2] = hpf.slope.changed.connect ([this] (float s) { onSlopeChanged (s); });

    if (simpleMode)
    {
        const bool fixed60 = fixed60HzMode->get();
        switch60Hz->setVisible (fixed60);
        switch75Hz->setVisible (! fixed60);
        switch150Hz->setVisible (! fixed60);
        connections[3] = hpf.on.changed.connect ([this] (bool on) {
            onHpfOnChanged (on);
            applySimpleFrequency();
        });
        connections[4] = hpf.lowerOn.changed.connect ([this] (bool) { applySimpleFrequency(); });
        connections[5] = hpf.higherOn.changed.connect ([this] (bool) { applySimpleFrequency(); });
    }
    else
    {
        // The order of the two calls matters: the handlers and applyToDevice take rotaries[0] as
        // frequency and rotaries[1] as slope. The starting values 70 and 12 stay on the knobs only
        // if the record's own values are not finite.
        addRotary<FrequencyRotary> (juce::translate ("Frequency"), 70.0f, 20.0f, 200.0f, "Hz");
        addRotary<SlopeRotary> (juce::translate ("Slope"), 12.0f, 6.0f, 24.0f, "dB/Oct");
    }

    // The connections report later changes only, so the record's present state is pushed once
    // through the same handlers.
    activeToggle->setToggleState (hpf.on.get(), juce::dontSendNotification);
    updateEnablement();
    onFrequencyChanged (hpf.frequency.get());
    onSlopeChanged (hpf.slope.get());
    applySimpleFrequency();
    resized();
}

void HighPassProcessingPanel::onHpfOnChanged (bool on)
{
    activeToggle->setToggleState (on, juce::dontSendNotification);
    updateEnablement();
}

void HighPassProcessingPanel::onFrequencyChanged (float f)
{
    // When the value is not finite, showDeviceValue leaves the knob alone and returns false, and
    // the graph keeps its last curve as well.
    if (! simpleMode && ! rotaries.empty() && ! showDeviceValue (*rotaries[0], f))
        return;
    // In simple mode there is no knob to make this test, so it is repeated here to keep NaN and
    // infinity out of the graph.
    if (std::isfinite (f))
        graph.frequency.set (f);
}

void HighPassProcessingPanel::onSlopeChanged (float s)
{
    if (! simpleMode && rotaries.size() > 1 && ! showDeviceValue (*rotaries[1], s))
        return;
    if (std::isfinite (s))
        graph.slope.set (s);
}

void HighPassProcessingPanel::applySimpleFrequency()
{
    auto* record = simpleMode ? findRecord() : nullptr;
    if (record == nullptr)
        return;

    auto& hpf = record->highPass;
    if (fixed60HzMode->get())
    {
        switch60Hz->setToggleState (hpf.on.get(), juce::dontSendNotification);
        // The write comes back through onFrequencyChanged, which in simple mode touches only the
        // graph, so nothing loops back to here.
        hpf.frequency.set (fixed60Frequency);
        return;
    }

    switch75Hz->setToggleState (hpf.lowerOn.get(), juce::dontSendNotification);
    switch150Hz->setToggleState (hpf.higherOn.get(), juce::dontSendNotification);
    // The lower flag wins: with both flags on this writes 75 Hz, and with neither on it writes 150
    // Hz.
    hpf.frequency.set (hpf.lowerOn.get() ? lowerFrequency : higherFrequency);
}

void HighPassProcessingPanel::buttonClicked (juce::Button* button)
{
    // A click changes the record alone. The toggles follow through the record's signals, so they
    // show what the record holds and not what was pressed.
    if (auto* record = findRecord())
    {
        auto& hpf = record->highPass;
        if (button == activeToggle.get())
            hpf.on.set (! hpf.on.get());
        else if (simpleMode && button == switch60Hz.get())
            hpf.on.set (! hpf.on.get());
        else if (simpleMode && button == switch75Hz.get())
            hpf.lowerOn.set (true);
        else if (simpleMode && button == switch150Hz.get())
            hpf.higherOn.set (true);
    }

    updateEnablement();
}

void HighPassProcessingPanel::updateEnablement()
{
    const auto* record = findRecord();
    // All three conditions must hold. The active toggle is not disabled with the rest, so the
    // filter can be switched on again from here.
    const bool active = processingEnabled->get() && record != nullptr && record->highPass.on.get();
    activeForPaint = active;
    setKnobsEnabled (active);
    graph.setVisible (active && ! simpleMode);

    if (simpleMode)
    {
        const bool fixed60 = fixed60HzMode->get();
        const auto enable = [] (ToggleButton& s, bool on) {
            s.setEnabled (on);
            s.setAlpha (on ? 1.0f : disabledSwitchAlpha);
        };
        // Alpha and enablement change together, so a switch that cannot be clicked is also drawn
        // faded.
        enable (*switch60Hz, active && fixed60);
        enable (*switch75Hz, active && ! fixed60);
        enable (*switch150Hz, active && ! fixed60);
    }

    repaint();
}

void HighPassProcessingPanel::applyToDevice()
{
    auto* record = findRecord();
    // The knob list is empty while the page is unbound, and the size test keeps both indexes below
    // valid.
    if (record == nullptr || simpleMode || rotaries.size() < 2)
        return;

    writeKnob (*rotaries[0], record->highPass.frequency);
    writeKnob (*rotaries[1], record->highPass.slope);
}

void HighPassProcessingPanel::resized()
{
    if (! simpleMode)
    {
        MixoraInputProcessingPanel::resized();
    }
    else
    {
        navigation.setBounds (clampToPage (simpleNavigation));

        const auto w = getWidth();
        const auto lower = clampToPage ({ gridLeft, switchRowTop, switchSize, switchSize });
        // The 60 Hz and 75 Hz switches share one place, as a binding shows only one of them.
        switch60Hz->setBounds (lower);
        switch75Hz->setBounds (lower);
        // On a page 641 wide the right half of the grid starts at 241 + 200, and the column gap
        // moves this switch to 467. The lower one ends at 284, which leaves a gap of 183: 10
        // before the caption and 173 for its text.
        const auto higher = clampToPage ({ gridLeft + std::max (0, w - gridLeft) / 2 + switchColumnGap, switchRowTop,
                                           switchSize, switchSize });
        switch150Hz->setBounds (higher);

        const auto gap = std::max (0, higher.getX() - lower.getRight());
        // On a page too narrow for both switches the gap becomes 0 and the margin shrinks with it,
        // so no caption gets a negative width.
        const auto e = std::min (gap, captionGap);
        textRect60And75 = clampToPage ({ lower.getRight() + e, switchRowTop, gap - e, switchSize });
        textRect150 = clampToPage ({ higher.getRight() + e, switchRowTop, gap - e, switchSize });
    }

    layOutActiveControls (activeLabel, *activeToggle);
    graph.setBounds (getGraphArea());
}

void HighPassProcessingPanel::paint (juce::Graphics& g)
{
    MixoraInputProcessingPanel::paint (g);
    // In full mode an active filter shows the graph, and the box then carries no text. In simple
    // mode an active filter reads ACTIVATED. An inactive one hides the graph and reads DEACTIVATED
    // in both modes.
    paintStateBox (g, graph.isVisible(), activeForPaint && simpleMode);

    if (! simpleMode)
        return;

    g.setColour (juce::Colour (captionColour));
    g.setFont (getUIFontForPointHeight (captionPoints, 1));
    // The fixed frequencies read the same in every language.
    if (fixed60HzMode->get())
    {
        g.drawText ("60Hz", textRect60And75, juce::Justification::centredLeft, true);
    }
    else
    {
        g.drawText ("75Hz", textRect60And75, juce::Justification::centredLeft, true);
        g.drawText ("150Hz", textRect150, juce::Justification::centredLeft, true);
    }
}
