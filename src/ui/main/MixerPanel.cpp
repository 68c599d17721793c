/*
 * Builds the row of channel strips from the session and keeps it scrolled and laid out. A change
 * of the session's channels leads to rebuildStrips, which makes the strips anew and ends in
 * resized, where they get their bounds. Selection runs both ways between the microphone strips and
 * shownChannel: a strip that becomes selected writes its type there, and a change there sets the
 * selected flag of the device strips. Both sides write only on a difference, which ends the loop.
 */
#include "MixerPanel.h"

#include "MicrophoneStrip.h"
#include "NonTalmirStrip.h"
#include "SystemStrip.h"

namespace
{
constexpr int numPositions = 13;
constexpr auto noChannel = MixerChannelTypeMixora::stream;
} // namespace

MixerPanel::MixerPanel (Mixer& mixerToUse, HidDevices& registry, MixoraSession& sessionToUse, MultiTrackRecorder& recorderToUse,
                        LocalProperty<MixerChannelTypeMixora>& shown, AudioIODevices& devices, MenuSignal& menuSignal,
                        MixoraSmartPads& smartPads, LocalProperty<int>& attachedProduct, LocalProperty<bool>& fixed60Hz)
    : mixer (mixerToUse),
      hidDevices (registry),
      session (sessionToUse),
      recorder (recorderToUse),
      shownChannel (shown),
      audioDevices (devices),
      mainMenuSelected (menuSignal),
      attachedProductId (attachedProduct),
      fixed60HzMode (fixed60Hz),
      newStripButton (registry, sessionToUse, smartPads)
{
    setOpaque (true);
    container.addAndMakeVisible (newStripButton);
    // The container is a member, so the viewport is told not to delete it.
    viewport.setViewedComponent (&container, false);
    viewport.setScrollBarsShown (false, true, false, false);
    addAndMakeVisible (viewport);

    connections.emplace_back (recorder.recordState.changed.connect (
        [this] (MultiTrackRecorder::RecordState state) { newStripButton.setEnabled (state == MultiTrackRecorder::idle); }));
    connections.emplace_back (session.channelsChanged.connect ([this] { rebuildStrips(); }));
    connections.emplace_back (session.selectedMix.changed.connect ([this] (MixTypeMixora mix) { newStripButton.setVisible (mix == MixTypeMixora::stream); }));
    connections.emplace_back (newStripButton.sourceAdded.connect ([this] { scrollToEnd(); }));
    connections.emplace_back (shownChannel.changed.connect ([this] (MixerChannelTypeMixora channel) {
        for (auto& strip : strips)
        {
            const int type = strip->getChannelType();
            // Types 0 to 6 are the device channels; the selection of virtual channels is left
            // alone.
            if (type >= 0 && type <= 6)
            {
                const bool isShown = type == static_cast<int> (channel);
                if (strip->selected.get() != isShown)
                    strip->selected.set (isShown);
            }
        }
    }));

    // The connections above cover later changes; the state at the start is applied here.
    newStripButton.setEnabled (recorder.recordState.get() == MultiTrackRecorder::idle);
    rebuildStrips();
    newStripButton.setVisible (session.selectedMix.get() == MixTypeMixora::stream);
}

MixerPanel::~MixerPanel()
{
    // Signals are cut first, so that none can start a rebuild or reach a strip while the row is
    // being taken down.
    connections.clear();
    stripConnections.clear();
    strips.clear();
}

void MixerPanel::rebuildStrips()
{
    savedViewX = viewport.getViewPositionX();

    // The strips' connections and their places in the container go before the strips themselves,
    // so that neither is left pointing to a deleted strip.
    stripConnections.clear();
    for (auto& strip : strips)
        container.removeChildComponent (strip.get());
    strips.clear();

    // Looks for the channel at each position in turn. Device slots are searched before virtual
    // channels and the first match wins, so of two channels with the same position only one gets a
    // strip. A position without a channel leaves no gap, because resized places strips by their
    // index in the vector: channels at positions 0 and 4 stand side by side.
    for (int p = 0; p < numPositions; ++p)
    {
        int type = -1;
        for (int slot = 0; slot < MixoraSession::numDeviceChannels && type < 0; ++slot)
        {
            const auto& channel = session.deviceChannels[(size_t) slot];
            if (channel.uid.get() != MixoraSession::emptyUid() && channel.position.get() == p)
                type = slot;
        }
        for (int i = 0; i < MixoraSession::numVirtualChannels && type < 0; ++i)
        {
            const auto& channel = session.virtualChannels[(size_t) i];
            // Virtual channels follow the seven device slots in the type numbering, so virtual
            // channel 2 has type 9. The strip is later made from the channel at type - 7.
            if (channel.uid.get() != MixoraSession::emptyUid() && channel.position.get() == p)
                type = 7 + i;
        }
        if (type < 0)
            continue;

        // A strip needs meter cells to read; a channel without them is left out of the row.
        auto* cells = mixer.getInputMeters (static_cast<MixerChannelTypeMixora> (type));
        if (cells == nullptr)
            continue;
        const MeterLevels levels (cells);

        std::unique_ptr<Strip> strip;
        if (type <= 6)
        {
            auto& channel = session.deviceChannels[(size_t) type];
            const auto uid = channel.uid.get();
            // A channel of kind 1 with input bitmap 24 gets no strip, though it holds a slot.
            if (uid.inputChannelBitmap == 24 && uid.uid.kind == 1)
                continue;
            if (uid.isFixedInputUID())
            {
                strip = std::make_unique<NonTalmirStrip> (channel, levels, mixer, recorder, session, type, audioDevices);
            }
            else
            {
                auto microphone = std::make_unique<MicrophoneStrip> (channel, levels, mixer, recorder, session, hidDevices, mainMenuSelected,
                                                                     type, attachedProductId);
                // Only a selection is passed on. Deselecting leaves shownChannel as it is;
                // otherwise a strip deselected because another channel is shown could clear that
                // choice. The type is captured by value, since the loop variable is gone when the
                // signal comes.
                stripConnections.emplace_back (microphone->selected.changed.connect ([this, type] (bool isSelected) {
                    if (isSelected && shownChannel.get() != static_cast<MixerChannelTypeMixora> (type))
                        shownChannel.set (static_cast<MixerChannelTypeMixora> (type));
                }));
                strip = std::move (microphone);
            }
        }
        else
        {
            strip = std::make_unique<SystemStrip> (session.virtualChannels[(size_t) (type - 7)], levels, mixer, recorder, session, type);
        }
        strips.push_back (std::move (strip));
    }

    for (auto& strip : strips)
        container.addAndMakeVisible (*strip);

    // The new strips begin with no channel's details shown, whatever was open before the rebuild.
    shownChannel.set (noChannel);
    resized();
}

void MixerPanel::scrollToEnd()
{
    // The lower limit of 0 covers a row narrower than the viewport.
    viewport.setViewPosition (juce::jmax (0, container.getWidth() - viewport.getWidth()), 0);
}

void MixerPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void MixerPanel::resized()
{
    // Nothing between a rebuild's save and here moves the view, so this is the rebuild's position too.
    savedViewX = viewport.getViewPositionX();
    const int h = getHeight();
    const int n = (int) strips.size();
    // Four strips put the button at 4 * 156 = 624 and make the container 659 wide. In a viewport
    // 600 wide, scrollToEnd then moves to 59.
    for (int i = 0; i < n; ++i)
        strips[(size_t) i]->setBounds (stripPitch * i, 0, Strip::stripWidth, h);
    newStripButton.setBounds (stripPitch * n, 0, buttonWidth, h);
    container.setBounds (0, 0, stripPitch * n + buttonWidth, h);

    const int m = juce::jmin (getWidth(), leftMargin);
    viewport.setBounds (m, 0, getWidth() - m, h);
    // Comes after both bounds are set, because the viewport limits the position to what the
    // container's size allows.
    viewport.setViewPosition (savedViewX, 0);
}
