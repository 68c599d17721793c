#pragma once

#include "ColourPicker.h"

/** A colour picker with its own pair of values, shown in a call-out box. The owner binds or copies
    the two values to its data and keeps the pop-over alive longer than the boxes that show it. */
class ColourPickerPopover : public juce::Component
{
public:
    ColourPickerPopover();

    ColourPicker::ColoursValue colours;
    ColourPicker::IndexValue selectedIndex;

    /** Opens the pop-over in a new call-out box pointing at area (screen coordinates), closing the box
        it sits in first. */
    void show (juce::Rectangle<int> area);

    void resized() override;

    ColourPicker& getPicker() noexcept { return picker; }

private:
    ColourPicker picker { colours, selectedIndex };

    JUCE_DECLARE_NON_COPYABLE (ColourPickerPopover)
};
