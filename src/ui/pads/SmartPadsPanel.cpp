/*
 * Puts the sounds strip beside the pad bank and keeps the two in step. The strip's selected flag
 * and the model's bankViewFlag are bound both ways, so either side can switch edit mode, and
 * editModeChanged then recolours the bank and the panel. rebuildSoundsStrip swaps the strip when
 * the session's channels change; the binding has to be undone before the old strip goes and made
 * again for the new one.
 */
#include "SmartPadsPanel.h"

#include <ui/main/MeterLevels.h>
#include <ui/main/SoundsStrip.h>

SmartPadsPanel::SmartPadsPanel (Mixer& mixerToUse, MultiTrackRecorder& recorderToUse, MixoraSession& sessionToUse,
                                MixoraSmartPads& smartPads, SoundPadAssigner& padAssigner, juce::AudioFormatManager& formats,
                                Session& deviceSession)
    : mixer (mixerToUse), recorder (recorderToUse), session (sessionToUse), pads (smartPads)
{
    bank = std::make_unique<SmartPadsBank> (session, pads, padAssigner, formats, deviceSession);
    veil = std::make_unique<FillComponent> (juce::Colour (0x80000000), 0, 3.0f);
    addAndMakeVisible (*bank);
    addChildComponent (*veil);

    connections[0] = session.soundsChannel.currentDisabled.changed.connect ([this] (bool) { applyMixState(); });
    connections[1] = session.selectedMix.changed.connect ([this] (MixTypeMixora) { applyMixState(); });
    connections[2] = pads.bankViewFlag.changed.connect ([this] (bool) { repaint(); });
    connections[3] = session.channelsChanged.connect ([this] { rebuildSoundsStrip(); });

    rebuildSoundsStrip();
    // Run once directly, because the bank's colour starts transparent and no change of the flag
    // need have come yet.
    editModeChanged (strip != nullptr && strip->selected.get());
}

SmartPadsPanel::~SmartPadsPanel()
{
    for (auto& c : connections)
        c.disconnect();
    stripEditConnection.disconnect();
    stripHeadphoneConnection.disconnect();
    // bankViewFlag belongs to the model, which lives on after the strip, so the binding must not
    // stay behind.
    if (strip != nullptr)
        unbindBothWays (pads.bankViewFlag, strip->selected);
}

Strip* SmartPadsPanel::getSoundsStrip() const noexcept
{
    return strip.get();
}

void SmartPadsPanel::rebuildSoundsStrip()
{
    stripEditConnection.disconnect();
    stripHeadphoneConnection.disconnect();
    if (strip != nullptr)
    {
        unbindBothWays (pads.bankViewFlag, strip->selected);
        removeChildComponent (strip.get());
        strip.reset();
    }

    // A console plays its pads into the slot of its pads input; without one the session's own sounds
    // channel carries them.
    int consoleSlot = -1;
    // The first slot that matches both values wins, and the loop stops there.
    for (int slot = 0; slot < MixoraSession::numDeviceChannels && consoleSlot < 0; ++slot)
    {
        const auto uid = session.deviceChannels[(size_t) slot].uid.get();
        if (uid.uid.kind == 1 && uid.inputChannelBitmap == 24)
            consoleSlot = slot;
    }

    // The slot number is cast straight to the channel type, so the device channels' types must
    // have the values 0, 1, 2 and on, in slot order.
    const auto type = consoleSlot >= 0 ? static_cast<MixerChannelTypeMixora> (consoleSlot) : MixerChannelTypeMixora::soundPads;
    const MeterLevels levels (mixer.getInputMeters (type));

    if (consoleSlot < 0)
    {
        strip = std::make_unique<SoundsStrip> (session.soundsChannel, levels, mixer, recorder, session, pads);
    }
    else
    {
        auto& channel = session.deviceChannels[(size_t) consoleSlot];
        strip = std::make_unique<SoundsStrip> (channel, levels, mixer, recorder, session, pads);
        stripHeadphoneConnection = channel.headphoneIndex.changed.connect ([this] (int index) { strip->headphoneIndex.set (index); });
        // The signal reports later changes alone, so the current index is copied here.
        strip->headphoneIndex.set (channel.headphoneIndex.get());
    }

    // Connected before the binding, so a change that binding makes to selected already reaches
    // editModeChanged.
    stripEditConnection = strip->selected.changed.connect ([this] (bool on) { editModeChanged (on); });
    bindBothWays (pads.bankViewFlag, strip->selected);
    addAndMakeVisible (*strip);
    resized();
}

void SmartPadsPanel::editModeChanged (bool on)
{
    bank->backgroundColour.set (juce::Colour (on ? editColour : idleColour));
    repaint();
}

// The stream mix is exempt: there the pads keep their normal look even when the sounds channel is
// disabled.
void SmartPadsPanel::applyMixState()
{
    const bool disabled = session.soundsChannel.currentDisabled.get() && session.selectedMix.get() != MixTypeMixora::stream;
    veil->setVisible (disabled);
    bank->greyed.set (disabled);
}

void SmartPadsPanel::paint (juce::Graphics& g)
{
    const bool editing = strip != nullptr && strip->selected.get();
    // The same choice as in editModeChanged; if the two differed, the margin round the bank would
    // show as a frame.
    g.setColour (juce::Colour (editing ? editColour : idleColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void SmartPadsPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = juce::jmin (W, stripWidth);
    if (strip != nullptr)
        strip->setBounds (0, 0, w, H);
    // The veil starts where the strip ends, so only the bank's side is dimmed. The bank sits 5 in
    // from each edge of that side, hence the 10 off its width and height.
    veil->setBounds (w, 0, W - w, H);
    bank->setBounds (w + 5, 5, juce::jmax (0, W - w - 10), juce::jmax (0, H - 10));
}
