#pragma once

#include "SyncValueConversion.h"

#include <juce_graphics/juce_graphics.h>

/** A colour is stored as its ARGB value in lower-case hexadecimal without leading zeros; reading
    skips every character that is not a hexadecimal digit and keeps the last eight digits. */
template <>
struct SyncValueConversion<juce::Colour>
{
    static juce::var toVar (juce::Colour value);
    static juce::Colour fromVar (const juce::var& v);
};
