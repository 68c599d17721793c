#include "EffectKnobLink.h"

#include <cmath>

EffectKnobLink::EffectKnobLink (juce::Slider& knobToUse, LocalProperty<float>& parameterToUse, const EffectKnobLaw& lawToUse)
    : knob (knobToUse), parameter (parameterToUse), law (lawToUse)
{
}

EffectKnobLink::~EffectKnobLink()
{
    cancelPendingUpdate();
}

void EffectKnobLink::knobMoved()
{
    parameter.set (law.fromKnob ((float) knob.getValue()));
}

void EffectKnobLink::showValue (float value, juce::NotificationType notification)
{
    if (! isShowable (value))
        triggerAsyncUpdate();

    // A knob that already gives exactly this value stays where it is: moving it to the inverse law's
    // value could shift it by a rounding step and write a slightly different value back.
    if (law.fromKnob ((float) knob.getValue()) == value)
        return;

    knob.setValue (knobValueFor (value), notification);
}

double EffectKnobLink::knobValueFor (float value) const
{
    const auto start = knob.getMinimum();

    if (! std::isfinite (value))
        return start;

    const auto k = law.toKnob (value);
    if (std::isnan (k))
        return start;

    return juce::jlimit (start, knob.getMaximum(), (double) k);
}

bool EffectKnobLink::isShowable (float value) const
{
    const auto atStart = law.fromKnob ((float) knob.getMinimum());
    const auto atEnd = law.fromKnob ((float) knob.getMaximum());
    return std::isfinite (value) && value >= juce::jmin (atStart, atEnd) && value <= juce::jmax (atStart, atEnd);
}

void EffectKnobLink::handleAsyncUpdate()
{
    // The knob's own notification may have written its value already.
    if (! isShowable (parameter.get()))
        knobMoved();
}
