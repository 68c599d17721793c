#pragma once

#include <session/AudioExporter.h>
#include <session/FilePlayer.h>
#include <session/PodcastsContent.h>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The recordings page: the list of recordings, their player and their markers. For now an empty
    black page that keeps the page switch's interface. Message thread. */
class PodcastsPanel : public juce::Component
{
public:
    using VoidSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** Everything referred to must outlive the page. */
    PodcastsPanel (AudioExporter& exporter, PodcastsContent& recordings, FilePlayer& player, juce::AudioFormatManager& formats,
                   LocalProperty<juce::int64>& nextMarkerPosition, LocalProperty<juce::int64>& previousMarkerPosition,
                   VoidSignal& deleteRecordingRequested);

    void paint (juce::Graphics& g) override;

    LocalProperty<bool> active { false };   // the page is shown

private:
    JUCE_DECLARE_NON_COPYABLE (PodcastsPanel)
};
