/*
 * Draws a slide switch whose thumb position is part of the layout. A change of state therefore
 * runs resized again to move the thumb, then repaints.
 */
#include "PitchShiftPowerSwitch.h"
#include "PlateLabelStyle.h"

namespace
{
constexpr float trackHeight = 74.0f;
constexpr float throwOffset = trackHeight / 4.0f;   // the thumb's centre above or below the track's
// Track left edge, track width and a gap of 4.
constexpr int labelsLeft = 41 + 32 + 4;
} // namespace

PitchShiftPowerSwitch::PitchShiftPowerSwitch (LocalProperty<bool>& onToEdit) : EffectPowerSwitch (onToEdit)
{
    applyPlateLabelStyle (onLabel, juce::translate ("ON"), 17.5f, juce::Colour (0xffffffff), *this, false,
                          juce::Justification::centredLeft);
    applyPlateLabelStyle (offLabel, juce::translate ("OFF"), 17.5f, juce::Colour (0xffffffff), *this, false,
                          juce::Justification::centredLeft);
}

PitchShiftPowerSwitch::~PitchShiftPowerSwitch() = default;

void PitchShiftPowerSwitch::onChanged()
{
    resized();
    repaint();
}

void PitchShiftPowerSwitch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The track narrows when space runs out: a width of 60 leaves it 19, and 41 or less leaves 0.
    // The thumb keeps its size.
    track = { juce::jmin (w, 41.0f), (h - trackHeight) / 2.0f, juce::jmax (0.0f, juce::jmin (w - 41.0f, 32.0f)), trackHeight };

    const auto centreY = track.getCentreY();
    thumb = juce::Rectangle<float> (28.0f, 32.0f).withCentre ({ track.getCentreX(), centreY + (isOn() ? -throwOffset : throwOffset) });

    const auto labelWidth = juce::jmax (0, getWidth() - labelsLeft);
    // Each label is centred on the height the thumb takes in that state.
    onLabel.setBounds (labelsLeft, juce::roundToInt (centreY - throwOffset) - 15, labelWidth, 30);
    offLabel.setBounds (labelsLeft, juce::roundToInt (centreY + throwOffset) - 15, labelWidth, 30);
}

void PitchShiftPowerSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (track, 2.5f);
    g.setColour (juce::Colour (0xffb0b0b0));
    g.fillRoundedRectangle (thumb, 2.5f);
}
