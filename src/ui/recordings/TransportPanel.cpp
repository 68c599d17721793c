/*
 * Takes the four references without storing them and adds no controls.
 */
#include "TransportPanel.h"

TransportPanel::TransportPanel (FilePlayer&, PodcastsContent&, LocalProperty<juce::int64>&, LocalProperty<juce::int64>&)
{
}
