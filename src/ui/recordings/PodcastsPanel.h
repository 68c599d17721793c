#pragma once

#include "ExportPanel.h"
#include "PlaybackPanel.h"
#include "Recordings.h"
#include "TransportPanel.h"

#include <session/AudioExporter.h>
#include <session/FilePlayer.h>
#include <session/PodcastsContent.h>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The recordings page: the list of recordings on the left; on the right the waveform, the transport
    bar and the export panel. It builds and lays out the four views and hands its `active` flag on to
    the list, the waveform and the export panel; leaving or entering the page stops the player.
    Message thread only. */
class PodcastsPanel : public juce::Component
{
public:
    using VoidSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** Everything referred to must outlive the page. The marker positions are the main component's;
        deleteRecordingRequested is the engine's, answered by the main component. */
    PodcastsPanel (AudioExporter& exporter, PodcastsContent& recordings, FilePlayer& player, juce::AudioFormatManager& formats,
                   LocalProperty<juce::int64>& nextMarkerPosition, LocalProperty<juce::int64>& previousMarkerPosition,
                   VoidSignal& deleteRecordingRequested);
    ~PodcastsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    Recordings& getList() noexcept { return *list; }
    PlaybackPanel& getPlayback() noexcept { return *playback; }
    TransportPanel& getTransport() noexcept { return *transport; }
    ExportPanel& getExportPanel() noexcept { return *exportPanel; }

    LocalProperty<bool> active { false };   // the page is shown

    static constexpr int listWidth = 341;
    static constexpr int exportAreaHeight = 188;
    static constexpr int exportInset = 7;
    static constexpr int transportHeight = 45;
    static constexpr int transportGap = 15;
    static constexpr int waveformGap = 5;

private:
    void activate (bool on);

    FilePlayer& player;
    std::unique_ptr<Recordings> list;
    std::unique_ptr<PlaybackPanel> playback;
    std::unique_ptr<TransportPanel> transport;
    std::unique_ptr<ExportPanel> exportPanel;
    sigslot::scoped_connection activeConnection;

    JUCE_DECLARE_NON_COPYABLE (PodcastsPanel)
};
