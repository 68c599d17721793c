#include "PodcastsPanel.h"

PodcastsPanel::PodcastsPanel (AudioExporter&, PodcastsContent&, FilePlayer&, juce::AudioFormatManager&, LocalProperty<juce::int64>&,
                              LocalProperty<juce::int64>&, VoidSignal&)
{
    setOpaque (true);
}

void PodcastsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}
