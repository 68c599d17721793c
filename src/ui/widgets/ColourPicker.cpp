/*
 * Links a slider to the owner's selected index in both directions and sizes its range to the
 * colour list. Each direction compares values first, so a change does not bounce back.
 */
#include "ColourPicker.h"

#include <sync/PadPalette.h>

ColourPicker::ColourPicker (ColoursValue& colourList, IndexValue& index)
    : colours (colourList), selectedIndex (index)
{
    slider.setLookAndFeel (&lookAndFeel);
    slider.addListener (this);
    addAndMakeVisible (slider);

    // Filled before the connection below exists, so the closing applyColours() call is the one
    // that handles the defaults.
    if (colours.get().empty())
        colours.set (defaultColours());

    coloursConnection = colours.changed.connect ([this] (const std::vector<juce::Colour>&) { applyColours(); });
    indexConnection = selectedIndex.changed.connect ([this] (const int& newIndex)
    {
        // Set silently, so sliderValueChanged does not write the index again.
        if (slider.getValue() != (double) newIndex)
            slider.setValue ((double) newIndex, juce::dontSendNotification);
    });

    applyColours();
}

ColourPicker::~ColourPicker()
{
    slider.removeListener (this);
    slider.setLookAndFeel (nullptr);
}

std::vector<juce::Colour> ColourPicker::defaultColours()
{
    std::vector<juce::Colour> colours;

    for (const auto argb : padPalette)
        colours.emplace_back (argb);

    return colours;
}

void ColourPicker::applyColours()
{
    const auto count = (int) colours.get().size();
    // Twelve colours give positions 0 to 11; an empty list gives 0 to 0, not a negative end.
    slider.setRange (0.0, (double) juce::jmax (0, count - 1), 1.0);
    resized();
}

void ColourPicker::resized()
{
    slider.setBounds (5, 0, juce::jmax (0, getWidth() - 10), getHeight());
}

void ColourPicker::sliderValueChanged (juce::Slider*)
{
    const auto index = (int) slider.getValue();

    if (index != selectedIndex.get())
        selectedIndex.set (index);
}
