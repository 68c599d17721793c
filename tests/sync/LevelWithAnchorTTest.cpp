/*
 * Covers the text form of a level and its anchor, "level|anchor", in both directions. Writing is
 * compared with printf's %g, reading with a table of cases and with juce::String's own number
 * parser, over random input from fixed seeds, so a failure repeats on the next run. Missing bars,
 * empty halves, stray text, signed zeros, NaN and overflow each have a defined result that the
 * tests hold in place.
 */
#include <sync/LevelWithAnchorT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using DeckSyncTypes::Mix::LevelWithAnchorT;

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Throws std::bad_variant_access if the member holds something other than a float.
float member (const LevelWithAnchorT::Member& m) { return std::get<float> (m); }

// Same float, NaN included.
bool same (float a, float b) { return (std::isnan (a) && std::isnan (b)) || (a == b && std::signbit (a) == std::signbit (b)); }

} // namespace

TEST (LevelWithAnchorT, DefaultIsMinusOneTwice)
{
    const LevelWithAnchorT d;
    EXPECT_EQ (member (d.level), -1.0f);
    EXPECT_EQ (member (d.anchor), -1.0f);
    EXPECT_EQ (d.toString(), "-1|-1");
}

TEST (LevelWithAnchorT, WritesSixSignificantDigits)
{
    EXPECT_EQ (LevelWithAnchorT (0.5f, -1.0f).toString(), "0.5|-1");
    EXPECT_EQ (LevelWithAnchorT (1234567.0f, 0.001f).toString(), "1.23457e+06|0.001");
}

TEST (LevelWithAnchorT, RandomPairsWriteAsPrintfG)
{
    juce::Random random (8);

    for (int i = 0; i < 5000; ++i)
    {
        float a, b;
        if (i % 2 == 0)
        {
            // any bit pattern: subnormals, infinities and NaNs included
            const auto bitsA = (juce::uint32) random.nextInt(), bitsB = (juce::uint32) random.nextInt();
            std::memcpy (&a, &bitsA, sizeof (a));
            std::memcpy (&b, &bitsB, sizeof (b));
        }
        else
        {
            // Spreads the values over many magnitudes, with factors from 1e-8 to 1e8, since the
            // upper end of the range is excluded. That exercises both the plain and the exponent
            // notation of %g.
            a = (random.nextFloat() - 0.5f) * std::pow (10.0f, (float) random.nextInt ({ -8, 9 }));
            // Eighths from -25 to 24.875 are exact in binary, so these print without rounding
            // noise.
            b = (float) random.nextInt ({ -200, 200 }) / 8.0f;
        }

        char expected[128];
        // The text also serves as the trace label, so a failing pair is shown by its expected
        // form.
        std::snprintf (expected, sizeof (expected), "%g|%g", (double) a, (double) b);
        SCOPED_TRACE (expected);
        EXPECT_EQ (LevelWithAnchorT (a, b).toString(), juce::String (expected));
    }
}

TEST (LevelWithAnchorT, ReadCases)
{
    struct Case
    {
        const char* text;
        float level;
        float anchor;
    };

    // Without a bar the text is ignored and both halves are -1. With one, a half that does not
    // start with a number is 0: "x1|2x" gives 0 and 2, the trailing x being dropped. A second bar
    // ends the anchor, so "1|2|3" gives 1 and 2. Values beyond a float's range become infinite,
    // and 1e-60 becomes 0.
    const Case cases[] = {
        { "0.5|-1", 0.5f, -1.0f },
        { "0.25", -1.0f, -1.0f },
        { "", -1.0f, -1.0f },
        { "0.25|", 0.25f, 0.0f },
        { "1|2|3", 1.0f, 2.0f },
        { "|7", 0.0f, 7.0f },
        { "|", 0.0f, 0.0f },
        { "1e3|x", 1000.0f, 0.0f },
        { "1.23457e+06|0.001", 1234570.0f, 0.001f },
        { "  +3.5dB|\t-.5", 3.5f, -0.5f },
        { "-INF|nAn", -infinity, notANumber },
        { "infinity|-Infinity", infinity, -infinity },
        { "1e300|-1e300", infinity, -infinity },
        { "1e-60|3.4028235e38", 0.0f, std::numeric_limits<float>::max() },
        { "0.1|1.5E2", 0.1f, 150.0f },
        { "x1|2x", 0.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto v = LevelWithAnchorT::fromString (c.text);
        // Plain equality would reject NaN against NaN and accept 0 for -0, so the comparison goes
        // through same().
        EXPECT_TRUE (same (member (v.level), c.level)) << member (v.level);
        EXPECT_TRUE (same (member (v.anchor), c.anchor)) << member (v.anchor);
    }
}

TEST (LevelWithAnchorT, WrittenTextReadsBack)
{
    // These values survive because they fit in six digits; 1234567 would come back as 1234570.
    for (const auto& v : { LevelWithAnchorT (0.5f, -1.0f), LevelWithAnchorT (-0.25f, 12.0f), LevelWithAnchorT (0.0f, 0.0f) })
        EXPECT_EQ (LevelWithAnchorT::fromString (v.toString()), v);
}

TEST (LevelWithAnchorT, EqualityMemberByMember)
{
    // Members compare as floats do: the two zeros are equal, and a NaN differs even from itself.
    EXPECT_EQ (LevelWithAnchorT (0.0f, -1.0f), LevelWithAnchorT (-0.0f, -1.0f));
    EXPECT_NE (LevelWithAnchorT (notANumber, -1.0f), LevelWithAnchorT (notANumber, -1.0f));
    EXPECT_NE (LevelWithAnchorT (0.5f, 0.25f), LevelWithAnchorT (0.5f, -1.0f));
}

TEST (LevelWithAnchorT, ReadsNumbersAsJuceStringDoes)
{
    // juce::String::getDoubleValue is the reference, on tokens whose exponents it can hold in an int
    juce::Random random (119);
    // Digits make up 40 of the 54 characters, so many tokens are long numbers, while the letters
    // allow pieces of "nan" and "inf". There is no bar, so joining two tokens with one below
    // splits exactly there.
    const char alphabet[] = "0123456789012345678901234567890123456789..eE+-- \txnaif";

    for (int i = 0; i < 5000; ++i)
    {
        juce::String token;
        const int length = random.nextInt ({ 0, 30 });
        // The size less one leaves out the terminating zero, and nextInt excludes its upper bound.
        for (int k = 0; k < length; ++k)
            token << juce::String::charToString ((juce::juce_wchar) (juce::uint8) alphabet[random.nextInt ((int) sizeof (alphabet) - 1)]);

        if (token.containsChar ('e') || token.containsChar ('E'))
        {
            // skip exponents of nine digits or more
            const auto exponent = token.fromFirstOccurrenceOf ("e", false, true).trimCharactersAtStart ("+-");
            if (exponent.initialSectionContainingOnly ("0123456789").length() > 8)
                continue;
        }

        SCOPED_TRACE (token.quoted());
        const auto v = LevelWithAnchorT::fromString (token + "|" + token);
        const auto expected = (float) token.getDoubleValue();
        EXPECT_TRUE (same (member (v.level), expected)) << member (v.level) << " vs " << expected;
    }
}

TEST (LevelWithAnchorT, LongExponentsSaturate)
{
    const auto v = LevelWithAnchorT::fromString ("1e99999999999999999|-2.5e-77777777777777");
    EXPECT_EQ (member (v.level), infinity);
    // The result underflows to zero but keeps its minus sign, which EXPECT_EQ would not notice.
    EXPECT_TRUE (same (member (v.anchor), -0.0f));

    // Two thousand nines exceed even a double, and the second number, 1e-2001, is too small for
    // one, so the results are infinity and 0.
    const auto many = LevelWithAnchorT::fromString (juce::String::repeatedString ("9", 2000) + "|0." + juce::String::repeatedString ("0", 2000) + "1");
    EXPECT_EQ (member (many.level), infinity);
    EXPECT_EQ (member (many.anchor), 0.0f);
}
