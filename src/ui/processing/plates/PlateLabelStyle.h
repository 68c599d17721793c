#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The style of every caption and scale mark on the effect plates and their switches: not editable,
    not focusable, no focus container, hidden from accessibility clients unless accessible is true,
    the regular interface font at pointHeight, the given justification and text colour, the text set
    without notification; made visible as a child of parent. */
void applyPlateLabelStyle (juce::Label& label, const juce::String& text, float pointHeight, juce::Colour colour,
                           juce::Component& parent, bool accessible = false,
                           juce::Justification justification = juce::Justification::centred);

/** The size a plate label takes for its text: (ceil (text width in its font) + 10,
    (int) font height + extraHeight). */
juce::Rectangle<int> plateLabelSize (const juce::Label& label, int extraHeight);

/** Gives label its size for its text (plateLabelSize) centred on centre. */
void placePlateLabel (juce::Label& label, juce::Point<int> centre, int extraHeight);
