#pragma once

#include "VoiceDisguisePowerSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The editor of a voice-effect pad's voice disguise, which has nothing to set but its power: the
    plate's picture in the middle, its icon and title on the left and the rocker power switch on the
    right.

    The plate edits only `on`; its host binds it both ways to the pad's voice-disguise block. Any
    size; the picture stays centred and the two side strips share what is left. Message thread. */
class VoiceDisguisePlate : public juce::Component
{
public:
    using PowerSwitch = VoiceDisguisePowerSwitch;

    VoiceDisguisePlate();
    ~VoiceDisguisePlate() override;

    LocalProperty<bool> on { false };

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ColourGradient bodyGradient;
    std::vector<juce::Colour> bodyColours;
    std::unique_ptr<juce::Drawable> picture, icon, title;
    juce::Rectangle<int> pictureArea, iconArea, titleArea;   // 199 x 199, 102 x 68, 239 x 24
    std::unique_ptr<PowerSwitch> powerSwitch;

    JUCE_DECLARE_NON_COPYABLE (VoiceDisguisePlate)
};
