#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One of the robot plate's three type buttons (RobotPlate::RobotTypeButton): the type's picture,
    black, or amber with an amber glow while the plate's `mix` is exactly the type's value. A click
    sets `mix` to the type's value (nothing when it holds it already).

    `mix` is the plate's member and outlives the button. Message thread. */
class RobotTypeButton : public juce::Button
{
public:
    /** typeValue: the type's mix, 0, 1/3 or 2/3 (the picture is type round (typeValue x 3)). */
    RobotTypeButton (float typeValue, LocalProperty<float>& mix);
    ~RobotTypeButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    /** True while `mix` is exactly this type's value. */
    bool isSelected() const noexcept { return mix->get() == typeValue; }

    /** The area the picture is drawn into, as laid out. */
    juce::Rectangle<int> getIconArea() const noexcept { return iconArea; }

    static constexpr juce::uint32 lit = 0xffffa800, unlit = 0xff000000;

private:
    void refresh (float newMix);

    LocalProperty<float>* mix;
    const float typeValue;
    const int type;                   // 0, 1 or 2
    std::unique_ptr<juce::Drawable> icon;
    juce::Rectangle<int> iconArea;
    sigslot::scoped_connection mixConnection;

    JUCE_DECLARE_NON_COPYABLE (RobotTypeButton)
};
