/*
 * Lays out and paints a round push button with a lamp above it. The base class supplies the on
 * state and calls back through onChanged; resized fixes the face and lamp rectangles that
 * paintButton fills.
 */
#include "MegaPhonePowerButton.h"

MegaPhonePowerButton::MegaPhonePowerButton (LocalProperty<bool>& onToEdit) : EffectPowerSwitch (onToEdit)
{
}

void MegaPhonePowerButton::onChanged()
{
    // A repaint is enough, since neither rectangle depends on the on state.
    repaint();
}

void MegaPhonePowerButton::resized()
{
    // At 65 x 65 the face is 35 x 35 at (15, 25) and the lamp 7 x 7 at (29, 5). The face takes its
    // height first, so in a button 30 high it gets 20 and the lamp 0.
    auto inner = juce::Rectangle<int> (0, 5, getWidth(), juce::jmax (0, getHeight() - 10));
    const auto faceHeight = juce::jmin (inner.getHeight(), 35);
    face = inner.removeFromBottom (faceHeight).withSizeKeepingCentre (35, faceHeight);
    const auto lampHeight = juce::jmin (inner.getHeight(), 7);
    lamp = inner.removeFromTop (lampHeight).withSizeKeepingCentre (7, lampHeight);
}

void MegaPhonePowerButton::paintButton (juce::Graphics& g, bool, bool down)
{
    auto faceColour = juce::Colour (0xff626262);
    if (down)
    {
        // Scales each channel by about 5/7, so 98 becomes 70; alpha is kept.
        constexpr float darker = 0.71428573f;
        faceColour = juce::Colour ((juce::uint8) (faceColour.getRed() * darker), (juce::uint8) (faceColour.getGreen() * darker),
                                   (juce::uint8) (faceColour.getBlue() * darker), faceColour.getAlpha());
    }

    const auto f = face.toFloat();
    g.setGradientFill (juce::ColourGradient (faceColour, f.getCentre(), juce::Colour (0xff000000), { f.getRight(), f.getCentreY() }, true));
    g.fillEllipse (f);

    const auto l = lamp.toFloat();
    if (isOn())
    {
        // The glow goes down before the lamp, which then covers its middle.
        juce::Path glow;
        glow.addEllipse (l);
        juce::DropShadow (juce::Colour (0xccfff0f0), 4, {}).drawForPath (g, glow);
    }

    g.setColour (juce::Colour (isOn() ? 0xfffff0f0 : 0xff430a0a));
    g.fillEllipse (l);
}
