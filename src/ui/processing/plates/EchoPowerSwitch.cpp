/*
 * Shows the echo's on state as a lever over a boss. The base class handles the click and the
 * parameter; a change comes back through onChanged, which swaps the lever picture, while resized
 * prepares the two halves that paintButton chooses between.
 */
#include "EchoPowerSwitch.h"
#include "PlateLabelStyle.h"

#include <MixoraResources.h>

EchoPowerSwitch::EchoPowerSwitch (LocalProperty<bool>& onToEdit)
    : EffectPowerSwitch (onToEdit),
      boss (juce::Drawable::createFromImageData (MixoraResources::EchoSwitchBoss_svg, (size_t) MixoraResources::EchoSwitchBoss_svgSize))
{
    applyPlateLabelStyle (onLabel, juce::translate ("ON"), 15.0f, juce::Colour (labelColour), *this);
    applyPlateLabelStyle (offLabel, juce::translate ("OFF"), 15.0f, juce::Colour (labelColour), *this);
    // The base connects to later changes only, so the first lever has to be loaded here.
    onChanged();
}

EchoPowerSwitch::~EchoPowerSwitch() = default;

void EchoPowerSwitch::onChanged()
{
    lever = isOn() ? juce::Drawable::createFromImageData (MixoraResources::EchoLeverOn_svg, (size_t) MixoraResources::EchoLeverOn_svgSize)
                   : juce::Drawable::createFromImageData (MixoraResources::EchoLeverOff_svg, (size_t) MixoraResources::EchoLeverOff_svgSize);
    repaint();
}

void EchoPowerSwitch::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    onLabel.setBounds (0, 0, w, juce::jmin (h, 12));
    offLabel.setBounds (0, juce::jmax (0, h - 12), w, juce::jmin (h, 12));

    // At 40 x 105 the body is 81 high from y = 12, half is 40, and the lever areas are 35 high
    // from y = 17 and y = 52.
    body = { 0, 12, w, juce::jmax (0, h - 24) };
    const auto half = body.getHeight() / 2;
    upperArea = { 0, 12 + 5, w, juce::jmax (0, half - 5) };
    lowerArea = { 0, 12 + half, w, juce::jmax (0, half - 5) };
}

void EchoPowerSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    if (boss != nullptr)
        boss->drawWithin (g, body.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    if (lever != nullptr)
        lever->drawWithin (g, (isOn() ? upperArea : lowerArea).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
