#include "ColourPickerPopover.h"

ColourPickerPopover::ColourPickerPopover()
{
    addAndMakeVisible (picker);
}

void ColourPickerPopover::resized()
{
    picker.setBounds (0, (getHeight() - 24) / 2, getWidth(), 24);
}

void ColourPickerPopover::show (juce::Rectangle<int> area)
{
    if (auto* current = findParentComponentOfClass<juce::CallOutBox>())
        current->exitModalState (0);

    // The box owns and deletes the holder; the holder only shows this pop-over, it does not own it.
    auto holder = std::make_unique<juce::Component>();
    holder->setSize (getWidth(), getHeight());
    setTopLeftPosition (0, 0);
    setVisible (true);
    holder->addAndMakeVisible (this);

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (holder), area, nullptr);
    box.setComponentID ("ColourPickerPopover");
    box.setArrowSize (0.0f);
    box.setDismissalMouseClicksAreAlwaysConsumed (false);
}
