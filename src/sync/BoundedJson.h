#pragma once

#include <juce_core/juce_core.h>

/** The deepest nesting of arrays and objects that parseBoundedJson accepts; far more than any
    manifest of the update service needs. */
inline constexpr int maxJsonNesting = 64;

/** The most digits that parseBoundedJson accepts where the parser reads them into an integer without
    a check: before a number's point or exponent (18 digits always fit in 64 bits), and in its
    exponent (9 always fit in an int). */
inline constexpr int maxJsonIntegerDigits = 18;
inline constexpr int maxJsonExponentDigits = 9;

/** Whether no array or object in text lies deeper than maxDepth, counted outside strings (in double
    or single quotes, as juce::JSON reads them). Linear in the text, no recursion; any thread. */
bool isJsonNestingWithin (const juce::String& text, int maxDepth);

/** juce::JSON::parse for text from outside the program (manifests). Its parser recurses once per
    level and reads a number's integer part and exponent into integers without a check, so a text
    nested deeper than maxJsonNesting, or with a number of more digits there than maxJsonIntegerDigits
    and maxJsonExponentDigits, counts as invalid before it is parsed. True with result set when the text is valid
    JSON; false, result void, otherwise. Any thread. */
bool parseBoundedJson (const juce::String& text, juce::var& result);
