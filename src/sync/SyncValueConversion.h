#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <type_traits>

/** The var's int conversion, without the undefined behaviour that JUCE's own conversion has for
    values from the console: a double outside the int range saturates and NaN reads as 0; a text
    is parsed as JUCE parses it, wrapping, also for "-2147483648". */
int intFromSyncVar (const juce::var& v) noexcept;

/** How a typed tree property stores its value in the tree's `juce::var` and reads it back. Record
    types with an encoding of their own specialise it. Reads use JUCE's var conversions, so a text
    holding digits reads as a number. */
template <typename T, typename = void>
struct SyncValueConversion
{
    static juce::var toVar (const T& value) { return juce::var (value); }
    static T fromVar (const juce::var& v) { return static_cast<T> (v); }
};

template <>
struct SyncValueConversion<int>
{
    static juce::var toVar (int value) { return juce::var (value); }
    static int fromVar (const juce::var& v) { return intFromSyncVar (v); }
};

/** Enumerations are stored as int vars. */
template <typename T>
struct SyncValueConversion<T, std::enable_if_t<std::is_enum_v<T>>>
{
    static juce::var toVar (T value) { return juce::var ((int) value); }
    static T fromVar (const juce::var& v) { return static_cast<T> (intFromSyncVar (v)); }
};

/** A float is stored widened to a double var, so the tree holds the double nearest the float. */
template <>
struct SyncValueConversion<float>
{
    static juce::var toVar (float value) { return juce::var ((double) value); }
    /** A double beyond float range (only a peer sends one) becomes an infinity of its sign, rather
        than a narrowing the language leaves undefined. */
    static float fromVar (const juce::var& v)
    {
        const double d = (double) v;
        if (d > (double) std::numeric_limits<float>::max())
            return std::numeric_limits<float>::infinity();
        if (d < -(double) std::numeric_limits<float>::max())
            return -std::numeric_limits<float>::infinity();
        return (float) d;
    }
};

template <>
struct SyncValueConversion<juce::String>
{
    static juce::var toVar (const juce::String& value) { return juce::var (value); }
    static juce::String fromVar (const juce::var& v) { return v.toString(); }
};
