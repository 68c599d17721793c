/*
 * Shows a channel's level as a whole number and steps it by one decibel within the channel's
 * limits. A click writes only the channel's level; while the panel is active, the level's changed
 * signal leads to showValue, which updates the text and then the buttons. The buttons are enabled
 * by the level last shown, while a click starts from the channel's present level.
 */
#include "InputLevelPanel.h"

#include <app/shell/InterfaceFonts.h>
#include <ui/widgets/RecolouredImages.h>

#include <MixoraResources.h>

#include <cmath>

namespace
{
constexpr juce::uint32 lightText = 0xfff9f9f9;
constexpr float stepDB = 1.0f;
constexpr int displayOffset = 22;
constexpr int buttonSide = 20;
constexpr int valueInset = 27;

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

/** The pressed-in shade of a button colour: each of red, green and blue times 0.8333333, truncated. */
juce::Colour pressedShade (juce::Colour c)
{
    // The cast drops the fraction: 100 becomes 83.
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) ((float) v * 0.8333333f); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

void styleLabel (juce::Label& label, float pointHeight, juce::uint32 colour)
{
    label.setFont (getUIFontForPointHeight (pointHeight, 1));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (juce::Justification::centred);
    label.setBorderSize ({});
}
} // namespace

InputLevelPanel::InputLevelPanel (MixoraSession::Channel& channelToShow, juce::Colour background, juce::Colour buttonColour)
    : channel (channelToShow),
      backgroundColour (background),
      upButton ({}, juce::Colour (0x00000000), 0),
      downButton ({}, juce::Colour (0x00000000), 0)
{
    // An opaque component has to cover its whole area, which paint does by filling with the
    // background first.
    setOpaque (true);

    const auto text = juce::Colour (lightText);
    setRecolouredImages (upButton, picture (MixoraResources::GainRaise_svg, MixoraResources::GainRaise_svgSize), nullptr, text, text, text);
    setRecolouredImages (downButton, picture (MixoraResources::GainLower_svg, MixoraResources::GainLower_svgSize), nullptr, text, text, text);
    for (auto* button : { &downButton, &upButton })
    {
        button->setShapeColours (buttonColour, pressedShade (buttonColour));
        button->setBackgroundColour (backgroundColour);
        button->setEdgeIndentProportion (0.2f);
        button->setRepeatWhileHeld();
        button->addListener (this);
    }

    titleLabel.setText (juce::translate ("GAIN"), juce::dontSendNotification);
    styleLabel (titleLabel, 11.0f, lightText);
    styleLabel (valueLabel, 15.0f, 0xffffffff);
    unitLabel.setText ("dB", juce::dontSendNotification);
    styleLabel (unitLabel, 11.0f, lightText);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);
    addAndMakeVisible (valueLabel);
    addAndMakeVisible (unitLabel);

    activeConnection = active.changed.connect ([this] (bool a) { onActiveChanged (a); });
    // This connection is held whether or not the panel is active, so switching the offset reads
    // the channel's level anew even in an inactive panel.
    offsetConnection = offsetDisplay.changed.connect ([this] (bool) { showValue (channel.inputLevelDB.get()); });
    showValue (channel.inputLevelDB.get());
}

InputLevelPanel::~InputLevelPanel()
{
    // The channel's subscriptions end before anything else of the panel goes.
    if (active.get())
        active.set (false);
    channelConnections.clear();
}

void InputLevelPanel::onActiveChanged (bool isActive)
{
    // Dropping the old connections first keeps a repeated activation from subscribing twice.
    channelConnections.clear();
    if (! isActive)
        return;

    // A new uid may come with another level, so the level is read again. The call to showValue
    // below catches up with changes made while the panel was inactive.
    channelConnections.emplace_back (channel.uid.changed.connect ([this] (const ChannelUID&) { showValue (channel.inputLevelDB.get()); }));
    channelConnections.emplace_back (channel.inputLevelDB.changed.connect ([this] (float level) { showValue (level); }));
    showValue (channel.inputLevelDB.get());
}

void InputLevelPanel::showValue (float level)
{
    shownLevel = level;

    // A level that is no number (a device may report one) shows none; any other is shown truncated,
    // within what an int holds.
    juce::String text;
    if (std::isfinite (level))
    {
        // The fraction is cut before the offset is added: -3.7 shows as -3, or as 19 with the
        // offset, where cutting after adding would give 18.
        const auto whole = (int) juce::jlimit (-1.0e6f, 1.0e6f, std::trunc (level));
        text = juce::String (whole + (offsetDisplay.get() ? displayOffset : 0));
    }
    valueLabel.setText (text, juce::dontSendNotification);

    // The flag is true only while the buttons are being set, so whoever watches it can tell these
    // changes apart.
    updating.set (true);
    refreshStepButtons();
    updating.set (false);
}

void InputLevelPanel::refreshStepButtons()
{
    const bool enabled = isEnabled();
    // From a level that is no number either step leads back into the range.
    const bool finite = std::isfinite (shownLevel);
    // The test is against the limit itself, not a full step away from it: at 39.5 with a maximum
    // of 40 the raise button stays enabled, and the click lands on 40.
    const bool up = enabled && (! finite || shownLevel < channel.inputLevelMaxDB);
    const bool down = enabled && (! finite || shownLevel > channel.inputLevelMinDB);
    upButton.setEnabled (up);
    downButton.setEnabled (down);
    upButton.setAlpha (up ? 1.0f : 0.5f);
    downButton.setAlpha (down ? 1.0f : 0.5f);
}

// Takes the channel's level at each call, so repeated clicks add up. The result is held to the
// limits even when the level starts outside them: lowering from 45 with a maximum of 40 gives 40.
void InputLevelPanel::buttonClicked (juce::Button* button)
{
    if (button != &upButton && button != &downButton)
        return;

    const auto current = channel.inputLevelDB.get();
    const auto lowest = channel.inputLevelMinDB;
    const auto highest = channel.inputLevelMaxDB;

    auto v = button == &upButton ? current + stepDB : current - stepDB;
    // Tested first, because a NaN compares false with both limits and would pass through; either
    // button then sets the lowest level.
    if (! std::isfinite (current))
        v = lowest;
    else if (v > highest)
        v = highest;
    else if (v < lowest)
        v = lowest;

    // A level already at its limit isn't written again. A NaN equals nothing, so it is always
    // replaced.
    if (! (v == current))
        channel.inputLevelDB.set (v);
}

void InputLevelPanel::enablementChanged()
{
    valueLabel.setEnabled (isEnabled());
    refreshStepButtons();
}

// The title takes up to 20 pixels, the value row up to 30 and the unit the rest. At 100 by 60 the
// value box is at x 27, y 20, 46 wide and 30 high, the buttons stand at x 0 and 80, y 25, and the
// unit gets the last 10 pixels. The lower bounds of 0 keep sizes from going negative in a small
// panel.
void InputLevelPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto a = juce::jmin (h, 20);
    titleLabel.setBounds (0, 0, w, a);

    const auto b = juce::jmax (0, juce::jmin (h - a, 30));
    const auto d = a + (b - buttonSide) / 2;
    downButton.setBounds (0, d, juce::jmin (buttonSide, w), buttonSide);
    upButton.setBounds (juce::jmax (0, w - buttonSide), d, juce::jmin (buttonSide, w), buttonSide);
    valueLabel.setBounds (juce::jmin (valueInset, w), a, juce::jmax (0, w - 2 * valueInset), b);
    unitLabel.setBounds (0, a + b, w, juce::jmax (0, h - a - b));
}

void InputLevelPanel::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (juce::Colour (0xff000000));
    // The box is drawn here, behind the label, which supplies only the text.
    g.fillRoundedRectangle (valueLabel.getBounds().toFloat(), 3.0f);
}
