#pragma once

#include "EffectPowerSwitch.h"

/** The reverb plate's power switch (ReverbPlate::PowerSwitch, 25 x 67 on the plate): a black rounded
    toggle whose light thumb sits in the upper half while the reverb is on, in the lower half while it
    is off. */
class ReverbPowerSwitch : public EffectPowerSwitch
{
public:
    explicit ReverbPowerSwitch (LocalProperty<bool>& on);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    /** Places the thumb as `on` is, and repaints. */
    void resized() override;

    /** Where the thumb is drawn. */
    juce::Rectangle<float> getThumb() const noexcept { return thumb; }

private:
    void onChanged() override;

    juce::Rectangle<float> thumb;

    JUCE_DECLARE_NON_COPYABLE (ReverbPowerSwitch)
};
