#include <sync/BoundedJson.h>

#include <gtest/gtest.h>

TEST (BoundedJson, NestingIsCountedOutsideStrings)
{
    const struct
    {
        const char* label;
        juce::String text;
        bool within;   // within a depth of 3
    } cases[] = {
        { "three levels", "{\"a\": [[1]]}", true },
        { "four levels", "{\"a\": [[[1]]]}", false },
        { "brackets inside a string", "[\"[[[[{{{{\"]", true },
        { "an escaped quote does not end the string", "[\"\\\"[[[[\"]", true },
        { "a single-quoted string, as the parser reads them", "['[[[[\"']", true },
        { "an escaped backslash ends before the quote", "[\"\\\\\", [[[1]]]]", false },
        { "closing more than opened", "]]]]", true },
        { "depth returns after a closed level", "[[[]]][[[]]]", true },
        { "empty", "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (isJsonNestingWithin (c.text, 3), c.within);
    }
}

TEST (BoundedJson, TextsNestedPastTheBoundAreInvalidWithoutBeingParsed)
{
    juce::var result;
    const auto atBound = juce::String::repeatedString ("[", maxJsonNesting) + juce::String::repeatedString ("]", maxJsonNesting);
    EXPECT_TRUE (parseBoundedJson (atBound, result));
    EXPECT_TRUE (result.isArray());

    // A million levels would overflow the parser's stack.
    const auto deep = juce::String::repeatedString ("{\"a\":[", 1000000);
    EXPECT_FALSE (parseBoundedJson (deep, result));
    EXPECT_TRUE (result.isVoid());

    EXPECT_FALSE (parseBoundedJson ("{\"a\": ", result));

    // Digits the parser reads into integers: 18 before the point, 9 in the exponent.
    const struct
    {
        const char* text;
        bool valid;
    } numbers[] = {
        { "[999999999999999999]", true },
        { "[-999999999999999999]", true },
        { "[9999999999999999999]", false },
        { "[-9999999999999999999]", false },
        { "[99999999999999999999.5]", false },          // read as an integer up to the point
        { "[0.99999999999999999999]", true },           // the fraction is read as a double
        { "[1e+999999999]", true },                     // nine exponent digits fit in an int
        { "[1e+9999999999]", false },                   // ten may not
        { "[\"99999999999999999999\"]", true },         // a string, not a number
    };
    for (const auto& n : numbers)
    {
        SCOPED_TRACE (n.text);
        EXPECT_EQ (parseBoundedJson (n.text, result), n.valid);
    }
    EXPECT_TRUE (parseBoundedJson ("{\"a\": {\"b\": \"c\"}}", result));
    EXPECT_EQ (result["a"]["b"].toString(), "c");
}
