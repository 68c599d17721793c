/*
 * Paints a slider as a row of colour swatches with a round marker, taking the colours and the
 * chosen index from the two referenced values and ignoring the slider's own position. The swatches
 * and the marker's diameter rest on the same integer swatch width, so the two calculations must
 * change together.
 */
#include "ColourPickerLookAndFeel.h"

ColourPickerLookAndFeel::ColourPickerLookAndFeel (IndexValue& index, ColoursValue& colourList)
    : selectedIndex (index), colours (colourList)
{
}

int ColourPickerLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto n = (int) colours.get().size();

    if (n == 0)
        return 0;

    return juce::jmin (slider.getWidth() / n, slider.getHeight());
}

void ColourPickerLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                                juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto& list = colours.get();
    const auto n = (int) list.size();

    if (n == 0)
        return;

    const auto W = slider.getWidth();
    const auto H = (float) slider.getHeight();
    // Integer division drops the remainder: 100 px for 3 colours gives 33 px swatches and leaves 1
    // px unpainted at the right.
    const auto c = W / n;
    auto x = 0;
    auto remaining = W;

    for (int i = 0; i < n; ++i)
    {
        const auto width = juce::jmin (remaining, c);
        const auto first = i == 0;
        const auto last = i == n - 1;

        juce::Path swatch;
        swatch.addRoundedRectangle ((float) x, (H - 7.0f) / 2.0f, (float) width, 7.0f, 4.0f, 4.0f,
                                    first, last, first, last);
        g.setColour (list[(size_t) i]);
        g.fillPath (swatch);

        x += width;
        remaining -= width;
    }

    const auto d = getSliderThumbRadius (slider);
    const auto k = selectedIndex.get();

    if (k < 0 || k >= n)
        return;

    g.setColour (list[(size_t) k]);
    // Centres the marker in its swatch: c = 40, d = 24 and k = 2 put its left edge at 80 + 8 = 88.
    g.fillEllipse ((float) (k * c) + (float) (c - d) / 2.0f, (H - (float) d) / 2.0f, (float) d, (float) d);
}
