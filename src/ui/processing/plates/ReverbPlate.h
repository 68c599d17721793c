#pragma once

#include "EffectKnobLink.h"
#include "EffectRotary.h"
#include "ReverbLookAndFeel.h"
#include "ReverbPowerSwitch.h"
#include "ReverbSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The editor of a voice-effect pad's reverb: level, square-law low-cut (20 to 500 Hz) and high-cut
    (1000 to 20000 Hz) knobs, a five-step room-size knob with the room's name below it, and the power
    switch, on a blue plate with a white frame.

    The plate edits only `settings`; its host binds those members both ways, one by one, to the pad
    it edits. Turning a knob sets its parameter through the knob's law; a parameter set from outside
    moves its knob later through the message loop, and the knob's own rounding (the size knob's whole
    steps) writes back at most one corrected value. The layout is centred on the plate's middle.
    Unlike the other plates, its labels stay visible to accessibility clients. Message thread. */
class ReverbPlate : public juce::Component,
                    public juce::Slider::Listener
{
public:
    using PowerSwitch = ReverbPowerSwitch;

    ReverbPlate();
    ~ReverbPlate() override;

    ReverbSettings settings;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    /** The room names of the size knob's five steps (translation keys). */
    static constexpr const char* modelNames[] = { "SMALL ROOM", "MEDIUM ROOM", "LARGE ROOM", "SMALL HALL", "LARGE HALL" };

private:
    /** Moves the size knob to model x 5 and, when that is a whole step, shows the step's name. */
    void setModel (float model);

    juce::Label levelLabel, levelStartLabel, levelEndLabel;
    juce::Label lowCutLabel, lowCutStartLabel, lowCutEndLabel;
    juce::Label highCutLabel, highCutStartLabel, highCutEndLabel;
    juce::Label switchOnLabel, switchOffLabel;
    juce::Label modelNameLabel;
    std::array<juce::Label, 5> sizeLabels;             // " S ", " M ", " L ", " XL", "XXL"
    EffectRotary levelKnob, lowCutKnob, highCutKnob, modelKnob;
    juce::Rectangle<int> frameArea;
    juce::Rectangle<int> modelNameArea;                // 160 x 27
    juce::Path levelTick, levelStartHook, levelEndHook;
    juce::Path lowCutTick, lowCutStartHook, lowCutEndHook;
    juce::Path highCutTick, highCutStartHook, highCutEndHook;
    juce::Path modelTick;
    juce::Point<int> levelCentre, lowCutCentre, highCutCentre, modelCentre;
    std::unique_ptr<PowerSwitch> powerSwitch;
    std::array<std::unique_ptr<ReverbLookAndFeel>, 3> knobLookAndFeels;   // by size: cut knobs, level, model
    std::unique_ptr<juce::Drawable> title;
    juce::Rectangle<int> titleArea;                    // 84 x 13, on the frame's top edge
    juce::Path framePath;
    const int smallKnobSize = 57, levelKnobSize = 76, modelKnobSize = 102;

    EffectKnobLink levelLink, lowCutLink, highCutLink, modelLink;
    std::array<sigslot::scoped_connection, 4> parameterConnections;

    JUCE_DECLARE_NON_COPYABLE (ReverbPlate)
};
