#pragma once

#include "EffectKnobLink.h"
#include "EffectRotary.h"
#include "RobotLookAndFeel.h"
#include "RobotPowerSwitch.h"
#include "RobotTypeButton.h"

#include <sync/PadRobotParams.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The editor of a voice-effect pad's robot voice: one of three robot types, chosen with a
    three-position knob or with the three type buttons around it (the chosen one lit amber), and a
    lever power switch, on a dark plate with a speaker grille.

    The plate edits only `on` and `mix`; its host binds them both ways to the pad's robot block. The
    types are the `mix` values 0, 1/3 and 2/3 exactly; the knob stands at 0, 1 or 2 and writes
    step / 3, so a `mix` between the types moves the knob to the nearest and, when the knob moved,
    gets that type written back once. Only an exact type value lights a button. The grille bars stand
    at fixed positions for the plate's usual 743 to 821 pixels of width. Message thread. */
class RobotPlate : public juce::Component,
                   public juce::Slider::Listener
{
public:
    using PowerSwitch = RobotPowerSwitch;
    using RobotTypeButton = ::RobotTypeButton;

    RobotPlate();
    ~RobotPlate() override;

    LocalProperty<bool> on { false };
    LocalProperty<float> mix { PadRobotParams::defaultMix };

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    static constexpr int numTypes = 3;

private:
    juce::Rectangle<int> titleArea;              // 114 x 20
    juce::Path grilleBar;                        // one bar at x = 0
    juce::Path separatorUpper, separatorLower;   // the line under the title
    juce::Path positionDot;                      // the dot above the knob's middle position
    juce::Point<int> knobCentre;
    juce::Rectangle<int> switchArea;

    EffectRotary typeKnob;
    std::unique_ptr<RobotLookAndFeel> knobLookAndFeel;
    std::array<std::unique_ptr<RobotTypeButton>, numTypes> typeButtons;
    std::unique_ptr<juce::Drawable> title;
    std::unique_ptr<PowerSwitch> powerSwitch;

    EffectKnobLink typeLink;
    sigslot::scoped_connection mixConnection;

    JUCE_DECLARE_NON_COPYABLE (RobotPlate)
};
