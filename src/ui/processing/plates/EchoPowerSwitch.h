#pragma once

#include "EffectPowerSwitch.h"

#include <memory>

/** The echo plate's power switch (EchoPlate::PowerSwitch, 40 x 105 on the plate): a lever on a
    hexagonal boss, "ON" above and "OFF" below; the lever stands up in the upper half while the echo
    is on, down in the lower half while it is off. */
class EchoPowerSwitch : public EffectPowerSwitch
{
public:
    explicit EchoPowerSwitch (LocalProperty<bool>& on);
    ~EchoPowerSwitch() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    static constexpr juce::uint32 labelColour = 0xffffda1b;

private:
    void onChanged() override;

    juce::Label onLabel, offLabel;
    std::unique_ptr<juce::Drawable> boss;
    std::unique_ptr<juce::Drawable> lever;   // the on or the off lever, as `on` is
    juce::Rectangle<int> body, upperArea, lowerArea;

    JUCE_DECLARE_NON_COPYABLE (EchoPowerSwitch)
};
