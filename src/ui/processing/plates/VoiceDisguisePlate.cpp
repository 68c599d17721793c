/*
 * Splits the width into a centred square picture and two equal side strips, the left one for icon
 * and title, the right one filled by the power switch. Everything that depends on the size, the
 * background gradient included, is rebuilt in resized(), and paint() draws from those members.
 */
#include "VoiceDisguisePlate.h"

#include <MixoraResources.h>

namespace
{
constexpr int pictureSide = 199;

std::unique_ptr<juce::Drawable> load (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

VoiceDisguisePlate::VoiceDisguisePlate()
    : bodyColours { juce::Colour (0xff000000), juce::Colour (0xff414141), juce::Colour (0xff717171), juce::Colour (0xff000000) },
      picture (load (MixoraResources::VoiceDisguisePicture_svg, MixoraResources::VoiceDisguisePicture_svgSize)),
      icon (load (MixoraResources::VoiceDisguiseIcon_svg, MixoraResources::VoiceDisguiseIcon_svgSize)),
      title (load (MixoraResources::VoiceDisguiseTitle_svg, MixoraResources::VoiceDisguiseTitle_svgSize)),
      powerSwitch (std::make_unique<PowerSwitch> (on))
{
    setOpaque (false);
    addAndMakeVisible (*powerSwitch);
}

VoiceDisguisePlate::~VoiceDisguisePlate() = default;

void VoiceDisguisePlate::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    bodyGradient = juce::ColourGradient (bodyColours[0], 0.0f, 0.0f, bodyColours[3], 0.0f, (float) h, false);
    // The inner stops sit close to the ends, so the dark edges are short: at a height of 300 they
    // lie about 9 and 289 down.
    bodyGradient.addColour (0.0312, bodyColours[1]);
    bodyGradient.addColour (0.9635, bodyColours[2]);

    pictureArea = { w / 2 - 99, h / 2 - 99, pictureSide, pictureSide };

    // At w = 821 the strip is 311 wide, the picture spans 311 to 510, and the switch starts at
    // 510. A plate narrower than the picture gets strips of zero width.
    const auto side = juce::jmax (0, juce::jmin (w, (w - pictureSide) / 2));
    iconArea = { side / 2 - 51, h / 2 - 64, 102, 68 };
    titleArea = { side / 2 - 119, h / 2 + 18, 239, 24 };

    const auto r = juce::jmax (0, juce::jmin (w - side, (w - pictureSide) / 2));
    powerSwitch->setBounds (w - r, 0, r, h);
}

void VoiceDisguisePlate::paint (juce::Graphics& g)
{
    g.setGradientFill (bodyGradient);
    g.fillAll();

    // A picture that did not load is skipped and the others keep their places.
    for (auto [drawable, area] : { std::pair (picture.get(), pictureArea), std::pair (icon.get(), iconArea), std::pair (title.get(), titleArea) })
        if (drawable != nullptr)
            drawable->drawWithin (g, area.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
