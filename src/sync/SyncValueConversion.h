#pragma once

#include <juce_graphics/juce_graphics.h>

#include <type_traits>

/** How a typed tree property stores its value in the tree's `juce::var` and reads it back. Record
    types with an encoding of their own specialise it. Reads use JUCE's var conversions, so a text
    holding digits reads as a number. */
template <typename T, typename = void>
struct SyncValueConversion
{
    static juce::var toVar (const T& value) { return juce::var (value); }
    static T fromVar (const juce::var& v) { return static_cast<T> (v); }
};

/** Enumerations are stored as int vars. */
template <typename T>
struct SyncValueConversion<T, std::enable_if_t<std::is_enum_v<T>>>
{
    static juce::var toVar (T value) { return juce::var ((int) value); }
    static T fromVar (const juce::var& v) { return static_cast<T> ((int) v); }
};

/** A float is stored widened to a double var, so the tree holds the double nearest the float. */
template <>
struct SyncValueConversion<float>
{
    static juce::var toVar (float value) { return juce::var ((double) value); }
    static float fromVar (const juce::var& v) { return (float) (double) v; }
};

template <>
struct SyncValueConversion<juce::String>
{
    static juce::var toVar (const juce::String& value) { return juce::var (value); }
    static juce::String fromVar (const juce::var& v) { return v.toString(); }
};

/** A colour is stored as its ARGB value in lower-case hexadecimal without leading zeros; reading
    skips every character that is not a hexadecimal digit and keeps the last eight digits. */
template <>
struct SyncValueConversion<juce::Colour>
{
    static juce::var toVar (juce::Colour value);
    static juce::Colour fromVar (const juce::var& v);
};
