/*
 * Constructs the panel from its defaults; the five arguments stay unnamed.
 */
#include "PlaybackPanel.h"

PlaybackPanel::PlaybackPanel (FilePlayer&, PodcastsContent&, juce::AudioFormatManager&, LocalProperty<juce::int64>&,
                              LocalProperty<juce::int64>&)
{
}
