/*
 * Draws an icon loaded once from embedded data, scaled to fit with its proportions kept, or
 * nothing if loading failed.
 */
#include "InfoButton.h"

#include <MixoraResources.h>

InfoButton::InfoButton()
    : juce::Button ({}),
      image (juce::Drawable::createFromImageData (MixoraResources::InfoGlyph_svg, (size_t) MixoraResources::InfoGlyph_svgSize))
{
}

void InfoButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (image != nullptr)
        image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
