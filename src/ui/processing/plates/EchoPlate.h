#pragma once

#include "EchoLookAndFeel.h"
#include "EchoPowerSwitch.h"
#include "EchoSettings.h"
#include "EffectKnobLink.h"
#include "EffectRotary.h"
#include "ReverbLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The editor of a voice-effect pad's echo: level, delay and decay knobs, square-law low-cut
    (20 to 500 Hz) and high-cut (1000 to 20000 Hz) knobs with their scale marks, and the power
    switch, under a brushed-metal title strip.

    The plate edits only `settings`; its host binds those members both ways, one by one, to the pad
    it edits and may rebind them to another pad. Turning a knob sets its parameter through the knob's
    law; a parameter set from outside moves its knob later through the message loop, and the knob's
    own rounding writes back at most one corrected value. Any size; the layout follows it.
    Message thread. */
class EchoPlate : public juce::Component,
                  public juce::Slider::Listener
{
public:
    using PowerSwitch = EchoPowerSwitch;

    EchoPlate();
    ~EchoPlate() override;

    EchoSettings settings;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    static constexpr juce::uint32 amber = 0xffffda1b;   // captions, scale marks and their dots

private:
    juce::Rectangle<int> headerArea, bodyArea;
    juce::Rectangle<int> titleArea;                    // 223 x 30
    std::array<juce::Rectangle<int>, 4> scaleDots;     // 20 Hz, 500 Hz, 1 kHz, 20 kHz
    juce::ColourGradient bodyGradient;
    std::array<juce::Colour, 3> bodyColours;
    juce::ColourGradient headerGradient;
    std::array<juce::Colour, 8> headerColours;
    std::unique_ptr<juce::Drawable> title;
    std::unique_ptr<PowerSwitch> powerSwitch;
    EffectRotary lowCutKnob, highCutKnob, levelKnob, delayKnob, decayKnob;
    juce::Label levelLabel, delayLabel, decayLabel, lowCutLabel, highCutLabel;
    std::array<juce::Label, 4> scaleLabels;            // in the order of scaleDots
    std::unique_ptr<EchoLookAndFeel> knobLookAndFeel;
    std::unique_ptr<ReverbLookAndFeel> filterKnobLookAndFeel;

    EffectKnobLink levelLink, delayLink, decayLink, lowCutLink, highCutLink;
    std::array<sigslot::scoped_connection, 5> parameterConnections;

    JUCE_DECLARE_NON_COPYABLE (EchoPlate)
};
