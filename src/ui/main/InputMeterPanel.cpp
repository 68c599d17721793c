/*
 * Places a level meter at the top of the panel and paints a fixed legend at the bottom. Levels
 * reach the meter only through refreshMeter, while activation ties its stereo layout to the
 * channel's flag.
 */
#include "InputMeterPanel.h"

namespace
{
constexpr int meterHeight = 6;
constexpr float legendHeight = 5.0f;
constexpr float lineHeight = 2.0f;    // the thin line of the grey and green parts, and the red band
constexpr float tickWidth = 2.0f;
constexpr float greenShare = 0.31111112f;
} // namespace

InputMeterPanel::InputMeterPanel (MixoraSession::Channel& channelToShow, MeterLevels levels, juce::Colour background)
    : channel (channelToShow), meterLevels (levels), backgroundColour (background)
{
    setOpaque (true);

    MeterComponent::ColoursInfo colours;
    colours.background = backgroundColour;
    colours.off = juce::Colour (0xff3f4245);
    colours.low = juce::Colour (0xffbdff00);
    colours.high = juce::Colour (0xffff0000);
    colours.stops = { { 0.36f, juce::Colour (0xffbdff00) }, { 0.59f, juce::Colour (0xffffe600) }, { 0.9f, juce::Colour (0xffffe600) } };
    meter.colours.set (colours);
    meter.channelGap.set (2);
    addAndMakeVisible (meter);

    activeConnection = active.changed.connect ([this] (bool a) { onActiveChanged (a); });
}

InputMeterPanel::~InputMeterPanel()
{
    // The channel's subscription ends before anything else of the panel goes.
    if (active.get())
        active.set (false);
    // Setting active to false has already ended this through onActiveChanged; for an inactive
    // panel there is nothing to end.
    stereoConnection.disconnect();
}

void InputMeterPanel::onActiveChanged (bool isActive)
{
    stereoConnection.disconnect();
    if (! isActive)
        return;

    stereoConnection = channel.stereo.changed.connect ([this] (bool s) { meter.stereo.set (s); });
    // Connecting reports later changes only, so the present flag is copied once.
    meter.stereo.set (channel.stereo.get());
}

void InputMeterPanel::refreshMeter()
{
    // The stereo flag is read from the channel on each call, so feeding doesn't depend on the
    // panel being active.
    meterLevels.applyTo (meter, channel.stereo.get());
}

void InputMeterPanel::resized()
{
    // The meter has the top 6 pixels and the legend the bottom 5, so below a height of 11 the
    // meter, being a child, covers part of the legend.
    meter.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), meterHeight));
}

// The legend is laid out from left to right with one pixel free at each side. At 102 by 20, c is
// 100: grey runs from 1 to 51, green from 53 to about 84.1, and red from about 86.1 to 101. Each
// part takes at most what the parts before it leave, so no width goes negative.
void InputMeterPanel::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto e = h < 1.0f ? 0.0f : juce::jmin (h, legendHeight);
    const auto y = h - juce::jmin (h, legendHeight);
    // The thin line is 3 pixels lower than the ticks: 2 at the full height of 5, and nothing at 3
    // or less, where only ticks and red remain.
    const auto thin = e - juce::jmin (e, 3.0f);
    // Under 3 pixels of width c is 0, and every part shrinks to nothing.
    const auto c = w >= 3.0f ? w - 2.0f : 0.0f;
    const auto half = c / 2.0f;

    g.setColour (juce::Colour (0xff3a3a3a));
    g.fillRect (juce::Rectangle<float> (1.0f, y, half, thin));

    const auto gap = juce::jmin (c - half, lineHeight);
    const auto rest = c - half - gap;
    const auto green = juce::jmin (rest, c * greenShare);
    const auto tick = juce::jmin (green, tickWidth);
    const auto x0 = half + 1.0f + gap;
    // The right tick gets only what the left one leaves, so the two never overlap in a narrow
    // green part.
    const auto o = juce::jmin (green - tick, tickWidth);
    g.setColour (juce::Colour (0xffbdff00));
    g.fillRect (juce::Rectangle<float> (x0, y, tick, e));
    g.fillRect (juce::Rectangle<float> (x0 + green - o, y, o, e));
    g.fillRect (juce::Rectangle<float> (x0 + tick, y, green - tick - o, thin));

    const auto u = juce::jmin (rest - green, lineHeight);
    g.setColour (juce::Colour (0xffcd2323));
    g.fillRect (juce::Rectangle<float> (x0 + green + u, y, rest - green - u, juce::jmin (e, lineHeight)));
}
