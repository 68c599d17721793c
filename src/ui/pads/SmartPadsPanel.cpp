#include "SmartPadsPanel.h"

SmartPadsPanel::SmartPadsPanel (Mixer&, MultiTrackRecorder&, MixoraSession&, MixoraSmartPads&, SoundPadAssigner&, juce::AudioFormatManager&)
{
    setOpaque (true);
}

void SmartPadsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff171717));
}
