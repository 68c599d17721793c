#pragma once

#include "EffectKnobLink.h"
#include "EffectRotary.h"
#include "MegaPhoneLookAndFeel.h"
#include "MegaPhonePowerButton.h"

#include <sync/PadDistortionParams.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The editor of a voice-effect pad's megaphone (distortion): an intensity knob of ten steps with its
    scale "1" to "10", and a round power button under a lamp, beside the plate's picture and title.

    The plate edits only `on` and `intensity`; its host binds them both ways to the pad's distortion
    block and may rebind them to another pad. The knob stands at one of its ten positions 0, 1/9 ... 1;
    an intensity between two positions shows at the nearest and is kept until the knob moves. Any
    size; the power column takes the right, the knob column the next, the picture what is left.
    Message thread. */
class MegaPhonePlate : public juce::Component,
                       public juce::Slider::Listener
{
public:
    using PowerButton = MegaPhonePowerButton;

    MegaPhonePlate();
    ~MegaPhonePlate() override;

    LocalProperty<bool> on { false };
    LocalProperty<float> intensity { PadDistortionParams::defaultIntensity };

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    static constexpr int numPositions = 10;
    static constexpr juce::uint32 scaleColour = 0xffb57f22;   // the caption, the marks and their dots

private:
    juce::Rectangle<int> knobArea, pictureArea, titleArea;   // picture 129 x 94, title 193 x 35
    juce::Label intensityLabel, powerLabel;
    EffectRotary intensityKnob;
    std::array<juce::Path, numPositions> scaleDots;
    std::array<juce::Label, numPositions> scaleLabels;         // "1" to "10"
    std::unique_ptr<juce::Drawable> picture, title;
    juce::ColourGradient backgroundGradient;
    juce::ColourGradient knobGradient;                         // the light panel behind the knob
    std::array<juce::Colour, 4> backgroundColours;
    std::unique_ptr<MegaPhoneLookAndFeel> knobLookAndFeel;
    std::unique_ptr<PowerButton> powerSwitch;

    EffectKnobLink intensityLink;
    sigslot::scoped_connection intensityConnection;

    JUCE_DECLARE_NON_COPYABLE (MegaPhonePlate)
};
