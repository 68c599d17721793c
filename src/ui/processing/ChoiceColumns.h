#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The layout of the small choice panels of the channel-details page (high-pass, noise reduction,
    gain assist): a title strip of 20 on top, a gap of 11, then one column per choice, each with its
    28 x 28 switch centred in a row of 28, a gap and the choice's label across the column. */
struct ChoiceColumns
{
    struct Column
    {
        juce::Component* toggle = nullptr;
        juce::Component* label = nullptr;
    };

    /** Lays title and columns out in bounds; columns are width / columnCount wide. Returns the
        label cells, left to right. */
    static std::vector<juce::Rectangle<int>> layOut (juce::Rectangle<int> bounds, juce::Component& title,
                                                     const std::vector<Column>& columns, int columnCount,
                                                     int labelGap, int labelHeight);
};
