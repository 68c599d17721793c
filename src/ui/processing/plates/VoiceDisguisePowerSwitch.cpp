/*
 * Draws a rocker in a slotted column between two captions, with two lamps to the right of it.
 * resized() shares out the width and height and builds each path, rectangle and gradient,
 * including the rocker's place, which depends on the state; paintButton() then fills them from
 * back to front. Only the lamps' colours are chosen while painting. Each size is taken as the
 * smaller of what is left and its maximum, so a small switch shrinks its parts to nothing instead
 * of giving them negative sizes.
 */
#include "VoiceDisguisePowerSwitch.h"
#include "PlateLabelStyle.h"

namespace
{
constexpr float columnLeft = 77.0f, columnMaximum = 80.0f;
constexpr float lampStripMaximum = 53.0f, lampSide = 23.0f, lampInset = 11.0f;
constexpr float upperLampTop = 73.0f, lowerLampTop = 137.0f;
constexpr float middleHeight = 140.0f;                 // the column between the captions
constexpr float capMaximum = 11.0f, capCorner = 3.6f;
constexpr float slotWidth = 5.9f, slotHeight = 97.7f;
constexpr float slotSpacing = slotWidth + 13.98f;      // from one slot to the next
constexpr float rockerWidth = 73.68f, rockerHeight = 26.58f;

/** A lamp lit or dark: a radial gradient from its centre to the middle of its bottom edge. */
void fillLamp (juce::Graphics& g, const juce::Path& lamp, juce::uint32 centre, juce::uint32 edge)
{
    const auto r = lamp.getBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (centre), r.getCentre(), juce::Colour (edge), { r.getCentreX(), r.getBottom() }, true));
    g.fillPath (lamp);
}

void glow (juce::Graphics& g, const juce::Path& lamp, juce::uint32 colour)
{
    // The blur radius is half the lamp's width, 11 for a lamp of 23, and there is no offset, so
    // the glow spreads evenly.
    juce::DropShadow (juce::Colour (colour), (int) lamp.getBounds().getWidth() / 2, {}).drawForPath (g, lamp);
}
} // namespace

VoiceDisguisePowerSwitch::VoiceDisguisePowerSwitch (LocalProperty<bool>& onToEdit)
    : EffectPowerSwitch (onToEdit),
      bodyColours { juce::Colour (0xff464646), juce::Colour (0xffbababa), juce::Colour (0xff7b7b7b) },
      rockerColours { juce::Colour (0xffff0f00), juce::Colour (0xffb82100), juce::Colour (0xffdf5e00), juce::Colour (0xffa73c00) }
{
    applyPlateLabelStyle (onLabel, juce::translate ("ON"), 20.0f, juce::Colour (0xffdbdbdb), *this);
    applyPlateLabelStyle (offLabel, juce::translate ("OFF"), 20.0f, juce::Colour (0xffdbdbdb), *this);
    setOpaque (false);
}

VoiceDisguisePowerSwitch::~VoiceDisguisePowerSwitch() = default;

void VoiceDisguisePowerSwitch::onChanged()
{
    // The rocker and its gradient are placed by the layout, so a new state has to run it again;
    // the layout itself does not ask for a repaint.
    resized();
    repaint();
}

void VoiceDisguisePowerSwitch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto x0 = juce::jmin (w, columnLeft);
    const auto c = juce::jmin (w - x0, columnMaximum);
    // At a width of 311 the column spans 77 to 157 and 154 remain for the lamps.
    const auto e = w - x0 - c;   // the strip for the lamps

    // The captions share equally what the middle part leaves: at a height of 300 each gets 80, and
    // at 140 or less they get none.
    const auto d = juce::jmax (0.0f, (h - middleHeight) / 2.0f);
    const auto t = juce::jmin (h, d);
    const auto b = juce::jmin (h - t, d);
    onLabel.setBounds (juce::Rectangle<float> (x0, 0.0f, c, t).toNearestInt());
    offLabel.setBounds (juce::Rectangle<float> (x0, h - b, c, b).toNearestInt());

    const auto m = h - t - b;
    const auto u = juce::jmin (m, capMaximum);
    const auto l = juce::jmin (m - u, capMaximum);
    // With the full middle height of 140, the two caps take 11 each and the body keeps 118.
    const auto k = m - u - l;

    upperCap.clear();
    upperCap.addRoundedRectangle (x0, t, c, u, capCorner, capCorner, true, true, false, false);
    lowerCap.clear();
    lowerCap.addRoundedRectangle (x0, t + u + k, c, l, capCorner, capCorner, false, false, true, true);
    body = { x0, t + u, c, k };

    bodyGradient = juce::ColourGradient (bodyColours[0], 0.0f, body.getY(), bodyColours[2], 0.0f, body.getBottom(), false);
    bodyGradient.addColour (0.497, bodyColours[1]);

    const auto centre = body.getCentre();
    slot = { centre.x - slotWidth / 2.0f, centre.y - slotHeight / 2.0f, slotWidth, slotHeight };
    slotPath.clear();
    slotPath.addRectangle (slot);

    // The rocker rests against one end of the slot. At a height of 300 the slot spans 101.15 to
    // 198.85, so the rocker's top is at 101.15 when on and at 172.27 when off.
    rocker = { centre.x - rockerWidth / 2.0f, isOn() ? slot.getY() : slot.getBottom() - rockerHeight, rockerWidth, rockerHeight };
    rockerGradient = juce::ColourGradient (rockerColours[0], 0.0f, rocker.getY(), rockerColours[3], 0.0f, rocker.getBottom(), false);
    rockerGradient.addColour (0.256, rockerColours[1]);
    rockerGradient.addColour (0.724, rockerColours[2]);

    // Only the first 53 of the strip count, so the lamps stay near the column however wide the
    // switch is: at a width of 311, lampX is 157 + 26.5 - 11 = 172.5.
    const auto lampX = x0 + c + juce::jmin (e, lampStripMaximum) / 2.0f - lampInset;
    upperLampPath.clear();
    // The lamps' tops are measured from the top edge, while the column is centred; the middle
    // between the lamps, 116.5, meets the column's centre at a height of 233.
    upperLampPath.addEllipse (lampX, upperLampTop, lampSide, lampSide);
    lowerLampPath.clear();
    lowerLampPath.addEllipse (lampX, lowerLampTop, lampSide, lampSide);
}

void VoiceDisguisePowerSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const auto upper = upperCap.getBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff606060), 0.0f, upper.getY(), juce::Colour (0xff646464), 0.0f, upper.getBottom(), false));
    g.fillPath (upperCap);
    const auto lower = lowerCap.getBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6d6d6d), 0.0f, lower.getY(), juce::Colour (0xff828282), 0.0f, lower.getBottom(), false));
    g.fillPath (lowerCap);

    g.setGradientFill (bodyGradient);
    g.fillRect (body);

    g.setColour (juce::Colour (0xff000000));
    // One stored slot serves for all three, shifted by 19.88 to either side. They reach 22.83 from
    // the centre, less than the rocker's 36.84, so the rocker drawn next covers their full width.
    for (auto dx : { 0.0f, -slotSpacing, slotSpacing })
        g.fillPath (slotPath, juce::AffineTransform::translation (dx, 0.0f));

    g.setGradientFill (rockerGradient);
    g.fillRect (rocker);

    if (isOn())
    {
        fillLamp (g, upperLampPath, 0xffffffff, 0xffd6ffcf);
        // The glow comes after the fill, so it also tints the lit lamp itself.
        glow (g, upperLampPath, 0xffd6ffcf);
        fillLamp (g, lowerLampPath, 0xff510000, 0xff000000);
    }
    else
    {
        fillLamp (g, upperLampPath, 0xff0b5100, 0xff000000);
        fillLamp (g, lowerLampPath, 0xffffffff, 0xffe8caca);
        glow (g, lowerLampPath, 0xffe8caca);
    }
}
