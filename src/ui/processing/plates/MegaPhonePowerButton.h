#pragma once

#include "EffectPowerSwitch.h"

/** The megaphone plate's power button (MegaPhonePlate::PowerButton, 65 x 65 on the plate): a round
    grey push button that darkens while it is held down, under a small lamp that glows while the
    effect is on. */
class MegaPhonePowerButton : public EffectPowerSwitch
{
public:
    explicit MegaPhonePowerButton (LocalProperty<bool>& on);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    /** The button's face and its lamp, as laid out. */
    juce::Rectangle<int> getFace() const noexcept { return face; }
    juce::Rectangle<int> getLamp() const noexcept { return lamp; }

private:
    void onChanged() override;

    juce::Rectangle<int> face, lamp;

    JUCE_DECLARE_NON_COPYABLE (MegaPhonePowerButton)
};
