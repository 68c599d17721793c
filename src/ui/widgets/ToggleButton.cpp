/*
 * Draws a round button as stacked ellipses with an optional icon on top, and turns mouse presses
 * into the tapped and held signals. In tap-or-hold mode a press starts a timer, and either the
 * timer callback or the release comes first and decides which signal goes out. holdReported
 * carries that decision from the callback to mouseUp.
 */
#include "ToggleButton.h"

ToggleButton::ToggleButton (juce::Colour on, juce::Colour off, std::unique_ptr<juce::Drawable> iconToUse)
    : juce::Button ({}), onColour (on), offColour (off), icon (std::move (iconToUse))
{
    setOpaque (true);
}

ToggleButton::~ToggleButton()
{
    stopTimer();
}

void ToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto size = [] (float v) { return juce::jmax (0.0f, v); };

    // The component is declared opaque, so paint has to cover the corners outside the circle as
    // well.
    g.fillAll (backgroundColour);

    g.setColour (getToggleState() ? onColour : offColour);
    g.fillEllipse (0.0f, 0.0f, w, h);

    g.setColour (juce::Colour (0xff414141));
    g.fillEllipse (3.0f, 3.0f, size (w - 6.0f), size (h - 6.0f));

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff424242), 4.0f,
                                                       juce::Colour (0xff2d2d2d), 4.0f + (h - 8.0f)));
    g.fillEllipse (4.0f, 4.0f, size (w - 8.0f), size (h - 8.0f));

    const auto inset = (float) iconInset;
    // For a 40 pixel wide button with iconInset 2, the area starts at 6 and is 40 - 8 - 4 = 28
    // wide. A large inset makes it zero or negative, and the icon is then left out.
    const juce::Rectangle<float> iconArea (4.0f + inset, 4.0f + inset, w - 8.0f - 2.0f * inset, h - 8.0f - 2.0f * inset);

    if (icon != nullptr && iconArea.getWidth() > 0.0f && iconArea.getHeight() > 0.0f)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
}

void ToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);

    if (pressMode == tapOrHold)
    {
        holdReported = false;
        startTimer (holdMs);
    }

    mouseIsDown = true;
}

void ToggleButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);

    if (pressMode == tapOrHold)
        stopTimer();

    // Only a tap-or-hold press clears holdReported, so the mode is tested too. Otherwise a flag
    // left from an earlier hold would swallow taps after a switch to tapOnly.
    const auto wasHeld = pressMode == tapOrHold && holdReported;
    mouseIsDown = false;

    if (! wasHeld)
        tapped();
}

void ToggleButton::timerCallback()
{
    // A juce::Timer repeats until stopped; this makes it fire once per press.
    stopTimer();

    if (mouseIsDown)
    {
        holdReported = true;
        held();
    }
}
