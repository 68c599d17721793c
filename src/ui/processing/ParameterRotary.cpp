/*
 * Keeps two numbers in step: the slider's own position in 0..1 and the parameter in value, with
 * two virtual functions converting between them. A drag reaches valueChanged, which sets value;
 * the change signal then runs updateDisplay, which moves the slider silently and rewrites the
 * text, so the exchange ends there. Setting value from outside enters at the same signal. The rest
 * places the labels around the knob, draws it and hides the pointer during a drag.
 */
#include "ParameterRotary.h"

#include <app/shell/InterfaceFonts.h>

#include <cmath>
#include <limits>

ParameterRotary::ParameterRotary (const juce::String& name, float minimumToUse, float maximumToUse,
                                  const juce::String& unitToUse, int labelLayoutToUse)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      minimum (minimumToUse),
      maximum (maximumToUse),
      unit (unitToUse),
      trackColour (0x00000000),
      knobColour (0x00000000),
      arcColour (0x00000000),
      labelLayout (labelLayoutToUse)
{
    setName (name);
    // The step of 0.01 divides the travel into a hundred parts. Under the linear law a range of 0
    // to 40 therefore moves in steps of 0.4.
    setRange (0.0, 1.0, 0.01);

    const auto labelsShown = labelLayout != 2;

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setFont (getUIFontForPointHeight (16.0f, 1));
    nameLabel.setJustificationType (labelLayout == 0 ? juce::Justification::topLeft : juce::Justification::centred);
    addChildComponent (nameLabel);
    nameLabel.setVisible (labelsShown);

    valueLabel.setFont (getUIFontForPointHeight (16.0f, 0));
    valueLabel.setJustificationType (labelLayout == 0 ? juce::Justification::centredLeft : juce::Justification::centred);
    addChildComponent (valueLabel);
    valueLabel.setVisible (labelsShown);

    valueConnection = value.changed.connect ([this] (float) { updateDisplay(); });
}

ParameterRotary::~ParameterRotary() = default;

void ParameterRotary::initialise()
{
    updateDisplay();
}

float ParameterRotary::valueToProportion (float v) const
{
    // With a range of 20 to 220, a value of 70 gives 50 / 200 = 0.25. A value outside the range
    // gives a result outside 0..1, which sliderPosition limits afterwards.
    return (v - minimum) / (maximum - minimum);
}

float ParameterRotary::proportionToValue (float proportion) const
{
    return minimum + proportion * (maximum - minimum);
}

juce::String ParameterRotary::getValueText() const
{
    return juce::String::formatted ("%3.1f", (double) value.get()) + unit;
}

void ParameterRotary::setKnobColour (juce::Colour colour)
{
    knobColour = colour;
    repaint();
}

void ParameterRotary::updateDisplay()
{
    // A notification here would reach valueChanged and write the stepped position back: over 0 to
    // 100, a value of 33.4 would turn into 33.
    setValue (sliderPosition (valueToProportion (value.get())), juce::dontSendNotification);
    valueLabel.setText (getValueText(), juce::dontSendNotification);
}

void ParameterRotary::valueChanged()
{
    const auto v = proportionToValue ((float) getValue());

    // A position that maps to the value already held writes nothing, so subscribers hear only of
    // real differences.
    if (v != value.get())
        value.set (v);
}

void ParameterRotary::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);
    setMouseCursor (juce::MouseCursor::NoCursor);
    pressPosition = e.getScreenPosition();
}

void ParameterRotary::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    // The pointer comes back where the press began, however far the drag went. (A Wayland session
    // does not let a program move the pointer; there it stays where the drag ended.)
    juce::Desktop::setMousePosition (pressPosition);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ParameterRotary::enablementChanged()
{
    juce::Slider::enablementChanged();
    // Alpha applies to the whole component, so the labels dim along with the knob.
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}

void ParameterRotary::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The height left for the labels is r, and each min takes its share from what remains. With
    // labels below in 70 by 110, y0 is 70 and r is 40: after the gap of 2, the name gets 25 at y =
    // 72 and the value the last 13 at y = 97.
    int x0 = 0, y0 = 0, width = w, r = h;

    if (labelLayout == 0)
    {
        x0 = std::min (w, h + 5);
        width = w - x0;
    }
    else if (labelLayout == 1)
    {
        y0 = std::min (h, w);
        r = h - y0;
    }

    const auto gap = std::min (r, 2);
    const auto nameHeight = std::min (r - gap, 25);
    nameLabel.setBounds (x0, y0 + gap, width, nameHeight);
    valueLabel.setBounds (x0, y0 + gap + nameHeight, width, std::min (r - gap - nameHeight, 15));
}

juce::Rectangle<float> ParameterRotary::getKnobArea() const
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (labelLayout == 0)
        return { 0.0f, 0.0f, (float) std::min (w, h), (float) h };

    if (labelLayout == 1)
        return { 0.0f, 0.0f, (float) w, (float) std::min (w, h) };

    return getLocalBounds().toFloat();
}

void ParameterRotary::paintKnob (juce::Graphics& g, juce::Rectangle<float> area, float fromAngle, float toAngle) const
{
    g.setColour (trackColour);
    g.fillEllipse (area);

    const auto r = std::min (area.getWidth(), area.getHeight()) / 2.0f;
    // The ring is a sixth of the radius but at least 3 px thick, so a radius of 26.5 gives about
    // 4.4. The arc runs along the middle of the ring, and a radius of 1.5 or less leaves no room
    // for it.
    const auto t = std::max (r / 6.0f, 3.0f);
    const auto arcRadius = r - t / 2.0f;

    if (arcRadius > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (area.getCentreX(), area.getCentreY(), arcRadius, arcRadius, 0.0f, fromAngle, toAngle, true);
        g.setColour (arcColour);
        g.strokePath (arc, juce::PathStrokeType (t + 0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // The disc is drawn last because the arc's stroke is half a pixel wider than the ring; the
    // disc covers its inner edge.
    g.setColour (knobColour);
    g.fillEllipse (area.getX() + t, area.getY() + t, std::max (area.getWidth() - 2.0f * t, 0.0f),
                   std::max (area.getHeight() - 2.0f * t, 0.0f));
}

void ParameterRotary::paint (juce::Graphics& g)
{
    const auto pi = juce::MathConstants<float>::pi;
    // The arc starts at six o'clock and grows clockwise to a full turn at position 1.
    paintKnob (g, getKnobArea(), pi, pi + 2.0f * pi * (float) getValue());
}

int ParameterRotary::truncateToInt (float v) noexcept
{
    if (std::isnan (v))
        return 0;

    // As a float the largest int becomes 2147483648, one more than an int can hold, so equality
    // has to saturate too.
    if (v >= (float) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (v <= (float) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) v;
}

double ParameterRotary::sliderPosition (float proportion) noexcept
{
    // NaN is tested first because its comparisons are false, and jlimit would hand it through
    // unchanged.
    if (std::isnan (proportion))
        return 1.0;

    return (double) juce::jlimit (0.0f, 1.0f, proportion);
}
