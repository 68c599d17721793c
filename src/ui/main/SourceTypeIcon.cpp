/*
 * Builds the picture of a channel type from embedded SVG data. The microphone and sounds artworks
 * are black and pass through whitened(), the others are returned as drawn; each call parses the
 * data again, so the caller owns a separate drawable.
 */
#include "SourceTypeIcon.h"

#include <MixoraResources.h>

namespace
{
std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

/** Artwork drawn in black, shown in white. */
std::unique_ptr<juce::Drawable> whitened (std::unique_ptr<juce::Drawable> drawable)
{
    // Only pure black is replaced; a picture that could not be parsed stays null and reaches the
    // caller as such.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (0xff000000), juce::Colour (0xffffffff));
    return drawable;
}
} // namespace

std::unique_ptr<juce::Drawable> getSourceTypeIcon (int channelType)
{
    using namespace MixoraResources;
    switch (channelType)
    {
        case 0: case 1: case 2: case 3: return whitened (picture (SourceTypeMicrophone_svg, SourceTypeMicrophone_svgSize));
        case 7: return picture (SourceTypeSystem_svg, SourceTypeSystem_svgSize);
        case 8: return picture (SourceTypeChat_svg, SourceTypeChat_svgSize);
        case 9: return picture (SourceTypeMusic_svg, SourceTypeMusic_svgSize);
        case 10: return picture (SourceTypeGame_svg, SourceTypeGame_svgSize);
        case 11: return picture (SourceTypeBrowser_svg, SourceTypeBrowser_svgSize);
        case 12: return picture (SourceTypeVirtual_svg, SourceTypeVirtual_svgSize);
        case 16: return whitened (picture (SourceTypeSounds_svg, SourceTypeSounds_svgSize));
        // Types 4 to 6 and 13 to 15 land here too, so callers must expect null.
        default: return nullptr;
    }
}
