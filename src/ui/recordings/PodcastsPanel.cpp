/*
 * Stacks the four views over the shared player, recordings model and marker positions, and relays
 * the page's shown state. Setting active runs activate, which silences the player and then tells
 * the list, the waveform and the export panel. The list goes first, because its activation loads
 * the selected recording into the player.
 */
#include "PodcastsPanel.h"

PodcastsPanel::PodcastsPanel (AudioExporter& exporter, PodcastsContent& recordings, FilePlayer& playerToUse, juce::AudioFormatManager& formats,
                              LocalProperty<juce::int64>& nextMarkerPosition, LocalProperty<juce::int64>& previousMarkerPosition,
                              VoidSignal& deleteRecordingRequested)
    : player (playerToUse)
{
    setOpaque (true);

    list = std::make_unique<Recordings> (recordings, player);
    playback = std::make_unique<PlaybackPanel> (player, recordings, formats, nextMarkerPosition, previousMarkerPosition);
    transport = std::make_unique<TransportPanel> (player, recordings, nextMarkerPosition, previousMarkerPosition);
    exportPanel = std::make_unique<ExportPanel> (exporter, recordings, player, deleteRecordingRequested);

    addAndMakeVisible (*list);
    addAndMakeVisible (*playback);
    addAndMakeVisible (*transport);
    addAndMakeVisible (*exportPanel);

    activeConnection = active.changed.connect ([this] (bool on) { activate (on); });
}

PodcastsPanel::~PodcastsPanel()
{
    // Cut first, so no change of active can reach a view that is already gone.
    activeConnection.disconnect();
    exportPanel.reset();
    transport.reset();
    playback.reset();
    list.reset();
}

void PodcastsPanel::activate (bool on)
{
    // Stops on both values, before a view reacts to the flag.
    player.stop();
    list->active.set (on);
    playback->active.set (on);
    exportPanel->active.set (on);
}

void PodcastsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void PodcastsPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto clamp = [] (int v) { return juce::jmax (0, v); };

    const int l = juce::jmin (w, listWidth);
    const int e = juce::jmin (h, exportAreaHeight);
    list->setBounds (0, 0, l, h);
    exportPanel->setBounds (l + exportInset, h - e + exportInset, clamp (w - l - 2 * exportInset), clamp (e - 2 * exportInset));

    // Worked upwards from the export area: with h = 700 the bar ends at 700 - 188 - 15 = 497,
    // starts at 452, and the waveform gets 447.
    const int transportBottom = clamp (h - e - transportGap);
    const int transportTop = clamp (transportBottom - transportHeight);
    transport->setBounds (l, transportTop, clamp (w - l), transportBottom - transportTop);
    playback->setBounds (l, 0, clamp (w - l), clamp (transportTop - waveformGap));
}
