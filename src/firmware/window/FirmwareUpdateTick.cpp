/*
 * Fills the component with a disc and fits the look and feel's tick path inside it.
 */
#include "FirmwareUpdateTick.h"

void FirmwareUpdateComponent::Tick::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (discColour));
    g.fillEllipse (getLocalBounds().toFloat());

    const auto shape = getLookAndFeel().getTickShape (0.75f);
    const juce::Rectangle<float> area (7.0f, 10.0f, static_cast<float> (getWidth() - 14), static_cast<float> (getHeight() - 20));
    g.setColour (juce::Colours::white);
    // True keeps the tick's proportions; a 33 px square leaves it 19 x 13.
    g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
}
