#include "LevelWithAnchorT.h"

#include <cmath>
#include <limits>

namespace DeckSyncTypes::Mix
{
namespace
{
// The float nearest to d. A double beyond the float range has no float to cast to (undefined
// behaviour); rounding to nearest takes it to infinity from half an ulp above the largest float on.
float nearestFloat (double d) noexcept
{
    constexpr double overflowEdge = 0x1.ffffffp127;

    if (std::isnan (d))
        return std::numeric_limits<float>::quiet_NaN();
    if (std::abs (d) >= overflowEdge)
        return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float> (d);
}

float readNumber (const juce::String& token)
{
    return nearestFloat (token.getDoubleValue());
}
} // namespace

float LevelWithAnchorT::getLevel() const noexcept
{
    if (const auto* value = std::get_if<float> (&level))
        return *value;
    return -1.0f;
}

juce::String LevelWithAnchorT::toString() const
{
    juce::StringArray texts;

    for (const auto* member : { &level, &anchor })
        if (const auto* value = std::get_if<float> (member))
            texts.add (juce::String (static_cast<double> (*value)));

    return texts.joinIntoString ("|");
}

LevelWithAnchorT LevelWithAnchorT::fromString (const juce::String& text)
{
    LevelWithAnchorT result;

    const int firstBar = text.indexOfChar ('|');
    if (firstBar < 0)
        return result;

    const int secondBar = text.indexOfChar (firstBar + 1, '|');
    result.level = readNumber (text.substring (0, firstBar));
    result.anchor = readNumber (secondBar < 0 ? text.substring (firstBar + 1) : text.substring (firstBar + 1, secondBar));
    return result;
}
} // namespace DeckSyncTypes::Mix
