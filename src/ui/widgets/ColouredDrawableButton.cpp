/*
 * Paints a button in layers (background, tile, toggle-dependent shape) and turns a long press into
 * a run of clicks. A press starts the hold timer, whose one tick hands over to the repeat timer;
 * each repeat tick triggers a click, and the release stops both timers before the base class
 * handles it. The image's indent is worked out again from the button's size at each layout.
 */
#include "ColouredDrawableButton.h"

#include <cmath>

ColouredDrawableButton::ColouredDrawableButton (const juce::String& name, juce::Colour fill, int shape)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted), fillColour (fill), shapeStyle (shape)
{
    setOpaque (true);
}

ColouredDrawableButton::~ColouredDrawableButton()
{
    stopTimer (holdDelayTimer);
    stopTimer (repeatTimer);
}

void ColouredDrawableButton::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void ColouredDrawableButton::setFillColour (juce::Colour colour)
{
    fillColour = colour;
    repaint();
}

void ColouredDrawableButton::setShapeColours (juce::Colour off, juce::Colour on)
{
    shapeColour = off;
    shapeColourOn = on;
}

void ColouredDrawableButton::setRepeatWhileHeld()
{
    repeatWhileHeld = true;
}

int ColouredDrawableButton::getRepeatIntervalMs() const
{
    return getTimerInterval (repeatTimer);
}

void ColouredDrawableButton::setEdgeIndentProportion (float proportion)
{
    edgeIndentProportion = proportion;
    resized();
}

void ColouredDrawableButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRect (juce::Rectangle<float> (-1.0f, -1.0f, w + 2.0f, h + 2.0f));

    const auto corner = 0.08f * h;

    if (! fillColour.isTransparent())
    {
        g.setColour (fillColour);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    }

    if (shapeColour.isTransparent())
        return;

    auto colour = getToggleState() ? shapeColourOn : shapeColour;
    if (down)
        colour = colour.darker (0.4f);

    g.setColour (colour);

    if (shapeStyle == 0)
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), corner);
    else if (shapeStyle == 1)
        g.fillEllipse (0.0f, 0.0f, w, h);
}

void ColouredDrawableButton::resized()
{
    juce::DrawableButton::resized();

    // The larger side decides: 40 x 24 px at 0.125 gives an indent of 5 px.
    const auto indent = (int) std::lround (juce::jmax (edgeIndentProportion * (float) getHeight(),
                                                       edgeIndentProportion * (float) getWidth()));

    // The comparison ends the recursion: in the nested resized() the indent already matches. An
    // indent that rounds to 0 is not passed on, so the earlier one stays.
    if (indent > 0 && indent != getEdgeIndent())
        setEdgeIndent (indent);   // lays the image out again through resized()
}

void ColouredDrawableButton::mouseDown (const juce::MouseEvent& e)
{
    if (repeatWhileHeld)
    {
        stopTimer (holdDelayTimer);
        stopTimer (repeatTimer);
        startTimer (holdDelayTimer, holdDelayMs);
        repeatCount = 0;
    }

    juce::DrawableButton::mouseDown (e);
}

void ColouredDrawableButton::mouseUp (const juce::MouseEvent& e)
{
    if (repeatWhileHeld)
    {
        stopTimer (holdDelayTimer);
        stopTimer (repeatTimer);
    }

    juce::DrawableButton::mouseUp (e);
}

void ColouredDrawableButton::timerCallback (int timerId)
{
    if (timerId == holdDelayTimer)
    {
        // MultiTimer timers keep firing until stopped, so the delay is stopped here to tick once
        // per press.
        stopTimer (holdDelayTimer);
        startTimer (repeatTimer, slowRepeatMs);
        return;
    }

    if (timerId == repeatTimer)
    {
        ++repeatCount;

        // The first ten ticks keep the slow period; the eleventh restarts the timer at 60 ms. The
        // interval test keeps later ticks from restarting it again.
        if (repeatCount > repeatsBeforeFast && getTimerInterval (repeatTimer) == slowRepeatMs)
            startTimer (repeatTimer, fastRepeatMs);

        // Posts the click as a message, so listeners run after this callback has returned.
        triggerClick();
    }
}
