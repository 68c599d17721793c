#include "BoundedJson.h"

bool isJsonNestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    char quote = 0;   // the quote that opened the string being read, or 0 outside strings
    bool escaped = false;

    // Quotes, brackets and the backslash are ASCII, which never occurs inside a multi-byte UTF-8
    // sequence: the bytes can be read one by one.
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const char c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

bool parseBoundedJson (const juce::String& text, juce::var& result)
{
    result = juce::var();

    if (! isJsonNestingWithin (text, maxJsonNesting))
        return false;

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return false;

    result = std::move (parsed);
    return true;
}
