#pragma once

#include <sync/LevelWithAnchorT.h>

#include <type_traits>

/** The conversions a property bridge installs between an application type A and a tree type B.
    Same types pass unchanged; an integer and an enumeration convert by value. Pairs with a rule of
    their own specialise it. */
template <typename A, typename B, typename = void>
struct BridgeConversion
{
    static_assert (std::is_same_v<A, B> || std::is_enum_v<A> || std::is_enum_v<B>,
                   "this pair of types needs a conversion of its own");

    static B toSync (A value) { return static_cast<B> (value); }
    static A fromSync (B value) { return static_cast<A> (value); }
};

/** A byte shown as a float 0..255 in the tree. Back from the tree a float is truncated toward zero
    and wraps modulo 256 (300.7 gives 44, -1.5 gives 255); NaN and infinities give 0. */
template <>
struct BridgeConversion<unsigned char, float>
{
    static float toSync (unsigned char value) noexcept { return (float) value; }
    static unsigned char fromSync (float value) noexcept;
};

/** A flag stored as an integer: true is 1, any non-zero integer reads as true. */
template <>
struct BridgeConversion<bool, int>
{
    static int toSync (bool value) noexcept { return value ? 1 : 0; }
    static bool fromSync (int value) noexcept { return value != 0; }
};

/** The application sees only the level; a level going to the tree carries the anchor -1. */
template <>
struct BridgeConversion<float, DeckSyncTypes::Mix::LevelWithAnchorT>
{
    static DeckSyncTypes::Mix::LevelWithAnchorT toSync (float level) { return { level, -1.0f }; }
    static float fromSync (const DeckSyncTypes::Mix::LevelWithAnchorT& value) noexcept { return value.getLevel(); }
};
