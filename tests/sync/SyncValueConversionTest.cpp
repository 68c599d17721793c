/*
 * Pins down how SyncValueConversion turns application types into the juce::var values kept in the
 * tree and back again. toVar() fixes the stored type and, for colours, the exact text; fromVar()
 * has to give a defined result for whatever a peer may have stored, including text, void, NaN and
 * numbers out of range. The tests are tables or single checks without shared state, so their order
 * does not matter.
 */
#include <sync/SyncColourConversion.h>
#include <sync/SyncValueConversion.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
enum class Mode { off = 0, on = 1, automatic = 7 };
} // namespace

TEST (SyncValueConversion, ColourIsLowerCaseHexWithoutLeadingZeros)
{
    // Each row is checked in both directions. Dropped leading zeros are implied on reading, so
    // "abcdef" comes back with alpha 0 and not as an opaque colour.
    const struct { juce::uint32 argb; const char* text; } cases[] {
        { 0x0000000f, "f" },
        { 0x00000000, "0" },
        { 0xff8000ff, "ff8000ff" },
        { 0x00abcdef, "abcdef" },
        { 0x80000000, "80000000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto stored = SyncValueConversion<juce::Colour>::toVar (juce::Colour (c.argb));
        EXPECT_TRUE (stored.isString());
        EXPECT_EQ (stored.toString(), c.text);
        EXPECT_EQ (SyncValueConversion<juce::Colour>::fromVar (stored).getARGB(), c.argb);
    }
}

TEST (SyncValueConversion, ColourTextSkipsNonHexCharactersAndKeepsTheLastEightDigits)
{
    // In "0x1" the x is skipped but the 0 counts as a digit, giving 01. "123456789a" has ten
    // digits, so the leading 12 falls out and 3456789a remains.
    const struct { const char* text; juce::uint32 argb; } cases[] {
        { "FF 80 00 ff", 0xff8000ff },
        { "#FF8000FF", 0xff8000ff },
        { "0x1", 0x00000001 },
        { "123456789a", 0x3456789a },
        { "xyz", 0x00000000 },
        { "", 0x00000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SyncValueConversion<juce::Colour>::fromVar (juce::var (c.text)).getARGB(), c.argb);
    }
}

TEST (SyncValueConversion, NumbersFlagsTextAndEnumerationsUseTheirVarTypes)
{
    EXPECT_TRUE (SyncValueConversion<int>::toVar (3).isInt());
    EXPECT_TRUE (SyncValueConversion<bool>::toVar (true).isBool());
    EXPECT_TRUE (SyncValueConversion<double>::toVar (0.5).isDouble());
    EXPECT_TRUE (SyncValueConversion<juce::String>::toVar ("x").isString());

    // The value 7 leaves a gap after 1, so storing an enumerator's position instead of its value
    // would fail here.
    const auto mode = SyncValueConversion<Mode>::toVar (Mode::automatic);
    EXPECT_TRUE (mode.isInt());
    EXPECT_EQ ((int) mode, 7);
    EXPECT_EQ (SyncValueConversion<Mode>::fromVar (juce::var (1)), Mode::on);

    // A float is widened: the tree holds the double nearest the float, not the decimal.
    const auto tenth = SyncValueConversion<float>::toVar (0.1f);
    EXPECT_TRUE (tenth.isDouble());
    EXPECT_EQ ((double) tenth, (double) 0.1f);
    EXPECT_NE ((double) tenth, 0.1);
    EXPECT_EQ (SyncValueConversion<float>::fromVar (tenth), 0.1f);

    // A peer's double beyond float range saturates to an infinity (UBSan watches the narrowing).
    EXPECT_EQ (SyncValueConversion<float>::fromVar (juce::var (1.0e300)), std::numeric_limits<float>::infinity());
    EXPECT_EQ (SyncValueConversion<float>::fromVar (juce::var (-1.0e300)), -std::numeric_limits<float>::infinity());

    // JUCE's own conversions: text digits read as numbers.
    EXPECT_EQ (SyncValueConversion<int>::fromVar (juce::var ("12")), 12);
    EXPECT_TRUE (SyncValueConversion<bool>::fromVar (juce::var ("yes")));
    EXPECT_EQ (SyncValueConversion<juce::String>::fromVar (juce::var (5)), "5");
}

TEST (SyncValueConversion, IntReadsOfConsoleValuesAreDefinedForEveryInput)
{
    // Doubles clamp to the int range and lose their fraction towards zero, while digits in text
    // wrap: 4294967297 is 2^32 + 1 and reads as 1. Text may start with spaces and is read up to
    // the first character that is no digit.
    const struct { juce::var stored; int expected; } cases[] {
        { 1e300, std::numeric_limits<int>::max() },
        { -1e300, std::numeric_limits<int>::min() },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { 41.9, 41 },
        { -41.9, -41 },
        { "  -2147483648", std::numeric_limits<int>::min() },
        { "4294967297", 1 },   // wraps, as JUCE's parser does
        { "12abc", 12 },
        { "abc", 0 },
        { (juce::int64) 7, 7 },
        { true, 1 },
        { juce::var(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        EXPECT_EQ (SyncValueConversion<int>::fromVar (c.stored), c.expected);
    }

    // Enumerations take the same clamping path as int. A scoped enumeration has int as its
    // underlying type, so the cast is defined even though no enumerator has this value.
    EXPECT_EQ (SyncValueConversion<Mode>::fromVar (juce::var (1e300)), (Mode) std::numeric_limits<int>::max());
}
