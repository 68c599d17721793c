/*
 * Stores a colour as hexadecimal ARGB text: opaque red becomes ffff0000 and reads back unchanged.
 */
#include "SyncColourConversion.h"

juce::var SyncValueConversion<juce::Colour>::toVar (juce::Colour value)
{
    return juce::String::toHexString ((int) value.getARGB());
}

juce::Colour SyncValueConversion<juce::Colour>::fromVar (const juce::var& v)
{
    return juce::Colour ((juce::uint32) v.toString().getHexValue32());
}
