#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the small setting panels of the channel-details page share: their fill, their text and how
    a label of theirs is set up. */
struct SubPanelStyle
{
    static constexpr juce::uint32 background = 0xff171717;
    static constexpr juce::uint32 text = 0xffffffff;
    static constexpr juce::uint32 dimmedText = 0x80ffffff;
    static constexpr float disabledAlpha = 0.5f;
    static constexpr float textPoints = 14.0f;
    static constexpr int toggleSize = 28;

    /** The panels' font: the UI font, regular, at 14 points. */
    static juce::Font font();
    /** A white, centred label in the panels' font, made a visible child of parent. */
    static void prepareLabel (juce::Label& label, const juce::String& text, juce::Component& parent);
};
