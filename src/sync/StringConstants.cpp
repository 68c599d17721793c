/*
 * Expands the shared list into one juce::String definition per entry, beside two separate globals.
 */
#include "StringConstants.h"

#include <cmath>

namespace Consts
{
#define MIXORA_STRING_CONSTANT(name, text) const juce::String name (text);
#include "StringConstantList.h"
#undef MIXORA_STRING_CONSTANT

const float gainFloor = std::pow (10.0f, -5.0f);

juce::String interfaceLanguage;
} // namespace Consts
