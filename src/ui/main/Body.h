#pragma once

#include "RecordPanel.h"

#include <ui/recordings/PodcastsPanel.h>

#include <engine/UIMode.h>

/** The main window's page area: the live mixer or the recordings page, as the engine's page mode
    says. Message thread. */
class Body : public juce::Component
{
public:
    /** Everything referred to must outlive the body. */
    Body (Mixer& mixer, HidDevices& hidDevices, MixoraSession& session, MixoraSmartPads& smartPads, PodcastsContent& recordings,
          FilePlayer& player, MultiTrackRecorder& recorder, AudioExporter& exporter, SoundPadAssigner& padAssigner,
          AudioIODevices& audioDevices, juce::AudioFormatManager& formats, LocalProperty<UIMode>& uiMode,
          LocalProperty<juce::int64>& nextMarkerPosition, LocalProperty<juce::int64>& previousMarkerPosition,
          PodcastsPanel::VoidSignal& deleteRecordingRequested, ShowDetailsOverlay& detailsOverlay,
          MixerPanel::MenuSignal& mainMenuSelected, LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode,
          Session& deviceSession);
    ~Body() override;

    /** Shows the page of mode; any other mode shows none. */
    void setPage (UIMode mode);

    RecordPanel& getRecordPanel() noexcept { return recordPanel; }
    PodcastsPanel& getPodcastsPanel() noexcept { return podcastsPanel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    PodcastsPanel podcastsPanel;
    RecordPanel recordPanel;
    sigslot::scoped_connection modeConnection;

    JUCE_DECLARE_NON_COPYABLE (Body)
};
