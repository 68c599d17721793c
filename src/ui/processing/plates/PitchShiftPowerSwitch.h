#pragma once

#include "EffectPowerSwitch.h"

/** The pitch-shift plate's power switch (PitchShiftPlate::PowerSwitch, in the plate's left strip): a
    vertical slide switch, its thumb up while the effect is on and down while it is off, with "ON"
    and "OFF" beside it. */
class PitchShiftPowerSwitch : public EffectPowerSwitch
{
public:
    explicit PitchShiftPowerSwitch (LocalProperty<bool>& on);
    ~PitchShiftPowerSwitch() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    /** The track and the thumb, as laid out. */
    juce::Rectangle<float> getTrack() const noexcept { return track; }
    juce::Rectangle<float> getThumb() const noexcept { return thumb; }

private:
    void onChanged() override;

    juce::Label onLabel, offLabel;
    juce::Rectangle<float> track, thumb;

    JUCE_DECLARE_NON_COPYABLE (PitchShiftPowerSwitch)
};
