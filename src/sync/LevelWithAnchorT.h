#pragma once

#include <sync/SyncValueConversion.h>

#include <juce_core/juce_core.h>

#include <variant>

namespace DeckSyncTypes::Mix
{
/** A console mix level together with the anchor the console keeps beside it. In the tree both travel
    as one text, "level|anchor", each number in the general notation with six significant digits
    (0.5|-1, 1.23457e+06|0.001). The application side sees only the level. */
struct LevelWithAnchorT
{
    /** Holds a float, or nothing after a failed assignment; two empty members count as equal. */
    using Member = std::variant<float>;

    LevelWithAnchorT() = default;
    LevelWithAnchorT (float levelToUse, float anchorToUse) : level (levelToUse), anchor (anchorToUse) {}

    /** The level; -1 (the default level) when the member holds nothing. */
    float getLevel() const noexcept;

    /** The tree text: the members that hold a float, level first, joined by "|". */
    juce::String toString() const;

    /** Reads a tree text. Without a "|" the result is the default; otherwise the first two pieces
        between bars are read as decimal numbers (a piece that is no number reads 0) and rounded to
        float; further pieces are ignored. Never fails. */
    static LevelWithAnchorT fromString (const juce::String& text);

    /** Member by member; floats compare under IEEE rules (NaN equals nothing, 0 equals -0). */
    bool operator== (const LevelWithAnchorT& other) const noexcept { return level == other.level && anchor == other.anchor; }
    bool operator!= (const LevelWithAnchorT& other) const noexcept { return ! operator== (other); }

    Member level { -1.0f };
    Member anchor { -1.0f };
};
} // namespace DeckSyncTypes::Mix

/** In the tree a level with anchor is its text; a value that is not text is read as text (a number
    holds no bar, so it reads as the default). */
template <>
struct SyncValueConversion<DeckSyncTypes::Mix::LevelWithAnchorT>
{
    static juce::var toVar (const DeckSyncTypes::Mix::LevelWithAnchorT& value) { return value.toString(); }
    static DeckSyncTypes::Mix::LevelWithAnchorT fromVar (const juce::var& v) { return DeckSyncTypes::Mix::LevelWithAnchorT::fromString (v.toString()); }
};
