#pragma once

#include "EffectKnobLink.h"
#include "EffectRotary.h"
#include "PitchShiftLookAndFeel.h"
#include "PitchShiftPowerSwitch.h"

#include <sync/PadPitchShiftParams.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor of a voice-effect pad's pitch shift: a coarse knob of whole semitones and a fine knob
    of tenths, both on the one `semitones` value (-12 to +12), a readout of it ("+7.0", "-3.5"), and
    the power switch, under a dark title band.

    The plate edits only `on` and `semitones`; its host binds them both ways to the pad's pitch-shift
    block. A change of `semitones` moves both knobs, each snapping it to its own step. Turning the
    fine knob half a semitone or more away from the coarse knob's position takes the coarse knob
    along, which stores its whole semitone; a value from outside keeps its tenths (a value between
    tenths gets the nearest tenth written back, one beyond +-12 or not finite the knobs' value). Any
    size; the columns are laid out from the right. Message thread. */
class PitchShiftPlate : public juce::Component,
                        public juce::Slider::Listener
{
public:
    using PowerSwitch = PitchShiftPowerSwitch;

    PitchShiftPlate();
    ~PitchShiftPlate() override;

    LocalProperty<bool> on { false };
    LocalProperty<float> semitones { PadPitchShiftParams::defaultSemitones };

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    /** The readout's text for a value: "+" and one decimal from 0 up, one decimal with its minus sign
        below. */
    static juce::String readoutText (float semitones);

    static constexpr juce::uint32 textColour = 0xff00d1ff;

private:
    /** Moves both knobs to x and shows x on the readout. The fine knob notifies later (its rounding
        to a tenth may write back); the coarse knob does only while the fine knob is turned. */
    void setSemitones (float x);

    std::unique_ptr<juce::Drawable> title;
    juce::Rectangle<int> titleArea;                    // 230 x 41
    juce::Rectangle<int> bandArea, coarseBox, fineBox, displayArea;
    juce::Label coarseLabel, fineLabel, semitonesLabel, valueLabel;
    EffectRotary coarseKnob, fineKnob;
    std::unique_ptr<PowerSwitch> powerSwitch;
    std::unique_ptr<PitchShiftLookAndFeel> knobLookAndFeel;

    EffectKnobLink coarseLink, fineLink;
    bool fineTurning = false;   // while the fine knob's move is being stored
    sigslot::scoped_connection semitonesConnection;

    JUCE_DECLARE_NON_COPYABLE (PitchShiftPlate)
};
