#pragma once

#include "EffectKnobLaw.h"

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps one knob of an effect plate and the plate's parameter in step through the knob's law.

    The plate calls `knobMoved` from its sliderValueChanged when this link's knob sent it, and
    `showValue` from its slot on the parameter's changed signal. A knob shows only values it can hold:
    the inverse law is limited to the knob's range and a non-finite parameter puts the knob at its
    start, so a knob never holds a non-finite value. A parameter no knob position gives (out of range,
    non-finite, as an unchecked pads file can leave a pad) gets the knob's value written back once,
    later through the message loop, as the knob's own rounding would write it.

    Made after the knob is prepared (its range set); goes before the knob and the parameter do.
    Message thread. */
class EffectKnobLink : private juce::AsyncUpdater
{
public:
    EffectKnobLink (juce::Slider& knob, LocalProperty<float>& parameter, const EffectKnobLaw& law);
    ~EffectKnobLink() override;

    /** True when slider is this link's knob. */
    bool isFor (const juce::Slider* slider) const noexcept { return slider == &knob; }

    /** The knob moved: the parameter takes the law's value for the knob's value (a compared set). */
    void knobMoved();

    /** Moves the knob to show value (nothing when it shows exactly that already), with the knob's
        notification as given; schedules the write-back of a value the knob cannot show. */
    void showValue (float value, juce::NotificationType notification);

    /** The knob value that shows value: the inverse law limited to the knob's range; a non-finite
        value, or one below the law's domain, gives the knob's start. */
    double knobValueFor (float value) const;

    /** True when some knob position gives value: finite and between the law's values at the ends. */
    bool isShowable (float value) const;

private:
    void handleAsyncUpdate() override;

    juce::Slider& knob;
    LocalProperty<float>& parameter;
    const EffectKnobLaw law;

    JUCE_DECLARE_NON_COPYABLE (EffectKnobLink)
};
