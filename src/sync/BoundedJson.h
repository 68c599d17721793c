#pragma once

#include <juce_core/juce_core.h>

/** The deepest nesting of arrays and objects that parseBoundedJson accepts; far more than any
    manifest of the update service needs. */
inline constexpr int maxJsonNesting = 64;

/** Whether no array or object in text lies deeper than maxDepth, counted outside strings (in double
    or single quotes, as juce::JSON reads them). Linear in the text, no recursion; any thread. */
bool isJsonNestingWithin (const juce::String& text, int maxDepth);

/** juce::JSON::parse for text from outside the program (manifests): its parser recurses once per
    level, so a text nested deeper than maxJsonNesting counts as invalid before it is parsed. True with
    result set when the text is valid JSON; false, result void, otherwise. Any thread. */
bool parseBoundedJson (const juce::String& text, juce::var& result);
