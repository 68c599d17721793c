#pragma once

#include "ModeButton.h"
#include "Top.h"

/** The page switch: the recordings-view and mixer-view buttons in a pill; the recordings view is
    refused while a take is active. */
class Top::ModeSelector : public juce::Component
{
public:
    ModeSelector (LocalProperty<UIMode>& uiMode, LocalProperty<MultiTrackRecorder::RecordState>& recordState);

    void paint (juce::Graphics& g) override;
    void resized() override;

    ModeButton mixerButton;
    ModeButton recordingsButton;

private:
    sigslot::scoped_connection recordStateConnection;

    JUCE_DECLARE_NON_COPYABLE (ModeSelector)
};
