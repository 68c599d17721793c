/*
 * Covers its area with 80 % black and keeps the progress box at contentBounds, laying it out again
 * whenever that value changes.
 */
#include "ProgressOverlay.h"

ProgressOverlay::ProgressOverlay()
{
    addAndMakeVisible (box);
    contentBoundsConnection = contentBounds.changed.connect ([this] (const juce::Rectangle<int>&) { resized(); });
}

void ProgressOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xcc000000));
}

void ProgressOverlay::resized()
{
    box.setBounds (contentBounds.get());
}
