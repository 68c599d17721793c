#pragma once

#include "EffectPowerSwitch.h"

#include <array>

/** The voice-disguise plate's power switch (VoiceDisguisePlate::PowerSwitch, the plate's right
    strip): a red rocker in the middle of three slots on a grey column, "ON" above and "OFF" below,
    and two lamps right of the column. While the disguise is on the rocker is flush with the top of
    its slot and the upper lamp glows pale green; while it is off the rocker is at the bottom and the
    lower lamp glows pale red. A switch narrower than 157 pixels puts the lamps over the column. */
class VoiceDisguisePowerSwitch : public EffectPowerSwitch
{
public:
    explicit VoiceDisguisePowerSwitch (LocalProperty<bool>& on);
    ~VoiceDisguisePowerSwitch() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    /** The column, the middle slot, the rocker and the lamps, as laid out. */
    juce::Rectangle<float> getBody() const noexcept { return body; }
    juce::Rectangle<float> getSlot() const noexcept { return slot; }
    juce::Rectangle<float> getRocker() const noexcept { return rocker; }
    juce::Rectangle<float> getUpperLamp() const noexcept { return upperLampPath.getBounds(); }
    juce::Rectangle<float> getLowerLamp() const noexcept { return lowerLampPath.getBounds(); }

private:
    void onChanged() override;

    juce::Label onLabel, offLabel;
    juce::Path upperCap, lowerCap, slotPath, upperLampPath, lowerLampPath;
    juce::Rectangle<float> body, slot, rocker;
    juce::ColourGradient bodyGradient, rockerGradient;
    std::array<juce::Colour, 3> bodyColours;
    std::array<juce::Colour, 4> rockerColours;

    JUCE_DECLARE_NON_COPYABLE (VoiceDisguisePowerSwitch)
};
