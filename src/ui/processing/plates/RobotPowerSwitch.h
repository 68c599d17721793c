#pragma once

#include "EffectPowerSwitch.h"

#include <memory>

/** The robot plate's power switch (RobotPlate::PowerSwitch, 40 x 105 on the plate): a lever on a
    hexagonal boss between an on mark (a bar) above and an off mark (a ring) below; the lever stands
    in the upper half while the robot is on, in the lower half while it is off. */
class RobotPowerSwitch : public EffectPowerSwitch
{
public:
    explicit RobotPowerSwitch (LocalProperty<bool>& on);
    ~RobotPowerSwitch() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    /** Where the lever stands while on and while off, as laid out. */
    juce::Rectangle<int> getUpperLeverArea() const noexcept { return upperLeverArea; }
    juce::Rectangle<int> getLowerLeverArea() const noexcept { return lowerLeverArea; }

private:
    void onChanged() override;

    std::unique_ptr<juce::Drawable> onMark, offMark, boss;
    std::unique_ptr<juce::Drawable> lever;   // the on or the off lever, as `on` is
    juce::Rectangle<int> onMarkArea, offMarkArea, bossArea, upperLeverArea, lowerLeverArea;

    JUCE_DECLARE_NON_COPYABLE (RobotPowerSwitch)
};
