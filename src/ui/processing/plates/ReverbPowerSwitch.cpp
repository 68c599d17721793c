/*
 * Keeps one stored rectangle in step with both the size and the on state: a state change reruns
 * the layout, and painting only fills what the layout left.
 */
#include "ReverbPowerSwitch.h"

ReverbPowerSwitch::ReverbPowerSwitch (LocalProperty<bool>& onToEdit) : EffectPowerSwitch (onToEdit)
{
}

void ReverbPowerSwitch::onChanged()
{
    resized();
}

void ReverbPowerSwitch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // At 25 x 67 the thumb is 21 x 29.5, its top at 2 when on and at 35.5 when off.
    thumb = { 2.0f, 2.0f + (isOn() ? 0.0f : h / 2.0f), juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h / 2.0f - 4.0f) };
    repaint();
}

void ReverbPowerSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffffff), thumb.getCentre(),
                                             juce::Colour (0xffaeaeae), { thumb.getCentreX(), thumb.getY() }, true));
    g.fillRoundedRectangle (thumb, 8.0f);
}
