#pragma once

#include <session/FilePlayer.h>
#include <session/PodcastsContent.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The recordings page's transport bar: play and pause, and the jumps to the markers. For now an empty
    bar that keeps its interface. Message thread only. */
class TransportPanel : public juce::Component
{
public:
    /** Everything referred to must outlive the bar. The marker positions are the main component's
        (samples, -1 for none); the bar reads them. */
    TransportPanel (FilePlayer& player, PodcastsContent& recordings, LocalProperty<juce::int64>& nextMarkerPosition,
                    LocalProperty<juce::int64>& previousMarkerPosition);

private:
    JUCE_DECLARE_NON_COPYABLE (TransportPanel)
};
