#pragma once

#include <session/FilePlayer.h>
#include <session/PodcastsContent.h>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The recordings page's waveform view, with the loaded recording's markers and the play head. For
    now an empty view that keeps its interface. Message thread only. */
class PlaybackPanel : public juce::Component
{
public:
    /** Everything referred to must outlive the view. The marker positions are the main component's
        (samples, -1 for none); the view writes them. */
    PlaybackPanel (FilePlayer& player, PodcastsContent& recordings, juce::AudioFormatManager& formats,
                   LocalProperty<juce::int64>& nextMarkerPosition, LocalProperty<juce::int64>& previousMarkerPosition);

    LocalProperty<bool> active { false };   // the page is shown: follow the model

private:
    JUCE_DECLARE_NON_COPYABLE (PlaybackPanel)
};
