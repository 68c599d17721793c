/*
 * Shows one type's picture and recolours it whenever `mix` changes. A click only writes `mix`; the
 * button learns of its own selection through the same signal as of a change made elsewhere, which
 * is how the previously lit button goes dark too.
 */
#include "RobotTypeButton.h"

#include <MixoraResources.h>

#include <cmath>

namespace
{
struct TypePicture
{
    const char* data;
    int size;
    int width, height;   // the box the picture is meant to fill
};

const TypePicture pictures[] = {
    { MixoraResources::RobotType0_svg, MixoraResources::RobotType0_svgSize, 35, 36 },
    { MixoraResources::RobotType1_svg, MixoraResources::RobotType1_svgSize, 55, 54 },
    { MixoraResources::RobotType2_svg, MixoraResources::RobotType2_svgSize, 46, 66 },
};

int typeOf (float typeValue)
{
    const auto t = typeValue * 3.0f;
    // The result indexes `pictures`, so it is held to 0 to 2, and a value that is not finite,
    // which cannot be rounded, becomes 0.
    return std::isfinite (t) ? juce::jlimit (0, 2, juce::roundToInt (t)) : 0;
}
} // namespace

RobotTypeButton::RobotTypeButton (float typeValueToUse, LocalProperty<float>& mixToEdit)
    : juce::Button ({}), mix (&mixToEdit), typeValue (typeValueToUse), type (typeOf (typeValueToUse)),
      icon (juce::Drawable::createFromImageData (pictures[type].data, (size_t) pictures[type].size))
{
    setOpaque (false);
    onClick = [this] { mix->set (typeValue); };
    mixConnection = mix->changed.connect ([this] (float v) { refresh (v); });
    // The signal reports only later changes, so the value already held is applied here.
    refresh (mix->get());
}

RobotTypeButton::~RobotTypeButton() = default;

void RobotTypeButton::refresh (float newMix)
{
    // The picture is recoloured in place, so it keeps one colour set at a time.
    if (icon != nullptr)
    {
        // The exact comparison works because a click stores this very float. Replacing a colour
        // the picture no longer contains changes nothing, so repeated calls do no harm.
        if (newMix == typeValue)
            icon->replaceColour (juce::Colour (unlit), juce::Colour (lit));
        else
            icon->replaceColour (juce::Colour (lit), juce::Colour (unlit));
    }

    repaint();
}

void RobotTypeButton::resized()
{
    const auto& picture = pictures[type];
    // Halving in whole pixels can leave the area one larger than the picture's box: 35 x 36 in a
    // 45 x 45 button gives 35 x 37.
    iconArea = getLocalBounds().reduced ((getWidth() - picture.width) / 2, (getHeight() - picture.height) / 2);
}

void RobotTypeButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (icon == nullptr)
        return;

    // The glow follows the picture's outline where the picture is drawn.
    const auto toArea = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (icon->getDrawableBounds(), iconArea.toFloat());
    if (isSelected())
    {
        auto outline = icon->getOutlineAsPath();
        outline.applyTransform (toArea);
        // Drawn before the picture, so the glow lies beneath it.
        juce::DropShadow (juce::Colour (0x99ffa800), 4, {}).drawForPath (g, outline);
    }

    icon->draw (g, 1.0f, toArea);
}
