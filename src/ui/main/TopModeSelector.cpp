/*
 * Puts the two page buttons at the ends of an outlined pill and enables the recordings button
 * according to the recorder's state. Each button gets the shared UI mode property and the one mode
 * it stands for, so this component does no page switching itself.
 */
#include "TopModeSelector.h"

Top::ModeSelector::ModeSelector (LocalProperty<UIMode>& uiMode, LocalProperty<MultiTrackRecorder::RecordState>& recordState)
    : mixerButton (uiMode, UIMode::liveMixer), recordingsButton (uiMode, UIMode::recordings)
{
    mixerButton.setTooltip (juce::translate ("TOOLTIP_MIXER_VIEW"));
    recordingsButton.setTooltip (juce::translate ("TOOLTIP_RECORDINGS_VIEW"));
    addAndMakeVisible (mixerButton);
    addAndMakeVisible (recordingsButton);
    // Any state other than idle disables the button, not just the recording itself.
    recordStateConnection = recordState.changed.connect (
        [this] (MultiTrackRecorder::RecordState state) { recordingsButton.setEnabled (state == MultiTrackRecorder::idle); });
}

void Top::ModeSelector::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) getWidth() - 1.0f, h - 1.0f, (h - 1.0f) / 2.0f, 1.0f);
}

// Each button is a 41-pixel square centred in a column at its end of the area inside the 10-pixel
// margin. At 120 by 61 the left one starts at x = 10 and the right one at x = 69; extra height
// only moves them down to stay centred.
void Top::ModeSelector::resized()
{
    constexpr int side = 41;
    auto area = getLocalBounds().reduced (10);
    const auto squareIn = [] (juce::Rectangle<int> column) {
        return juce::Rectangle<int> (side, side).withCentre (column.getCentre());
    };
    mixerButton.setBounds (squareIn (area.removeFromRight (side)));
    recordingsButton.setBounds (squareIn (area.removeFromLeft (side)));
}
