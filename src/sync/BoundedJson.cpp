#include "BoundedJson.h"

#include <utility>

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

namespace
{
enum class NumberPart
{
    integer,    // the digits before a point or an exponent mark, read into a 64-bit integer
    fraction,   // the digits after a point, of which the parser keeps the significant ones
    exponent    // the digits after an exponent mark, read into an int
};

// Whether some number outside strings has more digits in its integer part or its exponent than the
// parser's integers hold.
bool hasOverlongNumber (const juce::String& text)
{
    char quote = 0;
    bool escaped = false;
    auto part = NumberPart::integer;
    int run = 0;
    char previous = 0;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const char c = *p;
        const char before = std::exchange (previous, c);

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (c >= '0' && c <= '9')
        {
            ++run;
            if ((part == NumberPart::integer && run > maxJsonIntegerDigits) || (part == NumberPart::exponent && run > maxJsonExponentDigits))
                return true;
            continue;
        }

        run = 0;
        if (c == '.')
            part = NumberPart::fraction;
        else if (c == 'e' || c == 'E')
            part = NumberPart::exponent;
        else if (! ((c == '+' || c == '-') && (before == 'e' || before == 'E')))   // an exponent's sign
            part = NumberPart::integer;

        if (c == '"' || c == '\'')
            quote = c;
    }

    return false;
}
} // namespace

bool parseBoundedJson (const juce::String& text, juce::var& result)
{
    result = juce::var();

    if (! isJsonNestingWithin (text, maxJsonNesting) || hasOverlongNumber (text))
        return false;

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return false;

    result = std::move (parsed);
    return true;
}
