#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives a drawable button its eight images from an off and an optional on drawing whose parts to
    colour are opaque black: off (normal, over, disabled) in offColour, on (normal-on, over-on,
    disabled-on) in onColour, and an untouched copy of the off drawing in pressedColour for both down
    states. A transparent colour leaves its drawing black. offImage must not be null; the button keeps
    copies of its own. */
void setRecolouredImages (juce::DrawableButton& button,
                          std::unique_ptr<juce::Drawable> offImage,
                          std::unique_ptr<juce::Drawable> onImage,
                          juce::Colour offColour,
                          juce::Colour onColour,
                          juce::Colour pressedColour);
