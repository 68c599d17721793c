/*
 * Holds two full-size pages and shows the one the UI mode names. Both live as long as the body, so
 * a switch only changes their visibility and the recordings page's active flag. The mode property
 * drives this through setPage, which the constructor also calls once.
 */
#include "Body.h"

Body::Body (Mixer& mixerToUse, HidDevices& hidDevices, MixoraSession& session, MixoraSmartPads& smartPads, PodcastsContent& recordings,
            FilePlayer& player, MultiTrackRecorder& recorder, AudioExporter& exporter, SoundPadAssigner& padAssigner,
            AudioIODevices& audioDevices, juce::AudioFormatManager& formats, LocalProperty<UIMode>& uiMode,
            LocalProperty<juce::int64>& nextMarkerPosition, LocalProperty<juce::int64>& previousMarkerPosition,
            PodcastsPanel::VoidSignal& deleteRecordingRequested, ShowDetailsOverlay& detailsOverlay,
            MixerPanel::MenuSignal& mainMenuSelected, LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode,
            Session& deviceSession)
    : podcastsPanel (exporter, recordings, player, formats, nextMarkerPosition, previousMarkerPosition, deleteRecordingRequested),
      recordPanel (mixerToUse, hidDevices, session, smartPads, recorder, padAssigner, formats, detailsOverlay, audioDevices, mainMenuSelected,
                   attachedProductId, fixed60HzMode, deviceSession)
{
    setOpaque (true);
    addChildComponent (podcastsPanel);
    addChildComponent (recordPanel);
    modeConnection = uiMode.changed.connect ([this] (UIMode mode) { setPage (mode); });
    // The signal reports changes only, so the starting mode is applied here.
    setPage (uiMode.get());
}

Body::~Body()
{
    // Cut before any member is destroyed, so that a mode change cannot reach a panel that is
    // already gone.
    modeConnection.disconnect();
}

void Body::setPage (UIMode mode)
{
    const bool recordings = mode == UIMode::recordings;
    // Written only when it differs, and before the visibility changes below.
    if (podcastsPanel.active.get() != recordings)
        podcastsPanel.active.set (recordings);
    podcastsPanel.setVisible (recordings);
    // A mode that is neither of the two hides both pages and leaves the black background.
    recordPanel.setVisible (mode == UIMode::liveMixer);
}

void Body::paint (juce::Graphics& g)
{
    // Covers the whole area, as setOpaque (true) promises.
    g.fillAll (juce::Colour (0xff000000));
}

void Body::resized()
{
    podcastsPanel.setBounds (getLocalBounds());
    recordPanel.setBounds (getLocalBounds());
}
