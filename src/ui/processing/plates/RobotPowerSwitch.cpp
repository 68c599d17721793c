/*
 * Stacks the switch from pictures. The state decides which lever picture is loaded, the size
 * decides where both lever positions lie, and painting joins the two by choosing the area for
 * isOn(). A state change therefore needs a new picture and a repaint, but no new layout.
 */
#include "RobotPowerSwitch.h"

#include <MixoraResources.h>

namespace
{
constexpr int markHeight = 12;
constexpr int leverInset = 5;

std::unique_ptr<juce::Drawable> load (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

RobotPowerSwitch::RobotPowerSwitch (LocalProperty<bool>& onToEdit)
    : EffectPowerSwitch (onToEdit),
      onMark (load (MixoraResources::RobotSwitchOnMark_svg, MixoraResources::RobotSwitchOnMark_svgSize)),
      offMark (load (MixoraResources::RobotSwitchOffMark_svg, MixoraResources::RobotSwitchOffMark_svgSize)),
      boss (load (MixoraResources::RobotSwitchBoss_svg, MixoraResources::RobotSwitchBoss_svgSize))
{
    setOpaque (false);
    // Loads the first lever; the base class's constructor could not have reached this override.
    onChanged();
}

RobotPowerSwitch::~RobotPowerSwitch() = default;

void RobotPowerSwitch::onChanged()
{
    lever = isOn() ? load (MixoraResources::RobotLeverOn_svg, MixoraResources::RobotLeverOn_svgSize)
                   : load (MixoraResources::RobotLeverOff_svg, MixoraResources::RobotLeverOff_svgSize);
    repaint();
}

void RobotPowerSwitch::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto top = juce::jmin (h, markHeight);
    const auto bottom = juce::jmin (h - top, markHeight);
    const auto body = h - top - bottom;

    onMarkArea = { 0, 0, w, top };
    offMarkArea = { 0, top + body, w, bottom };
    bossArea = { 0, top, w, body };
    upperLeverArea = { 0, top + leverInset, w, juce::jmax (0, body / 2 - leverInset) };
    // At 40 x 105 the body is 81 high from y = 12, so the upper lever area spans 17 to 52 and the
    // lower one 52 to 87.
    lowerLeverArea = { 0, top + body / 2, w, juce::jmax (0, body / 2 - leverInset) };
}

void RobotPowerSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const auto draw = [&g] (const std::unique_ptr<juce::Drawable>& d, juce::Rectangle<int> area)
    {
        if (d != nullptr)
            d->drawWithin (g, area.toFloat(), juce::RectanglePlacement::centred, 1.0f);
    };

    draw (onMark, onMarkArea);
    draw (offMark, offMarkArea);
    draw (boss, bossArea);
    // Drawn last, so that the lever lies over the boss.
    draw (lever, isOn() ? upperLeverArea : lowerLeverArea);
}
