/*
 * Scans the text once, keeping just a position and a count of open elements. At each '<' the
 * characters after it choose a branch, which moves the position past that whole construct, so
 * markup inside it is not seen. Start tags raise the count and closing tags lower it, and the
 * result is false as soon as it leaves 0 to maxDepth.
 */
#include "XmlNesting.h"

#include <cstring>

namespace
{
bool startsWith (const char* text, std::size_t size, std::size_t at, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return at + length <= size && std::memcmp (text + at, prefix, length) == 0;
}

/** The position just after the next terminator, or size when there is none. */
std::size_t skipPast (const char* text, std::size_t size, std::size_t from, const char* terminator)
{
    const auto length = std::strlen (terminator);
    for (auto i = from; i + length <= size; ++i)
        if (std::memcmp (text + i, terminator, length) == 0)
            return i + length;
    return size;
}
} // namespace

bool isXmlNestingWithin (const char* text, std::size_t size, int maxDepth)
{
    int depth = 0;
    std::size_t i = 0;

    while (i < size)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        // Comment and CDATA openings also begin with "<!", so they are tested before the
        // declaration branch, which could end at a '>' in their content.
        if (startsWith (text, size, i, "<!--"))
        {
            i = skipPast (text, size, i + 4, "-->");
        }
        else if (startsWith (text, size, i, "<![CDATA["))
        {
            i = skipPast (text, size, i + 9, "]]>");
        }
        else if (startsWith (text, size, i, "<?"))
        {
            i = skipPast (text, size, i + 2, "?>");
        }
        else if (startsWith (text, size, i, "<!"))
        {
            // A document type declaration: its internal subset may hold '>' inside brackets.
            int brackets = 0;
            for (i += 2; i < size; ++i)
            {
                if (text[i] == '[')
                    ++brackets;
                else if (text[i] == ']')
                    --brackets;
                else if (text[i] == '>' && brackets <= 0)
                    break;
            }
            // Without a closing '>' this makes i size + 1, which still ends the outer loop.
            ++i;
        }
        else if (startsWith (text, size, i, "</"))
        {
            if (--depth < 0)
                return false;
            i = skipPast (text, size, i + 2, ">");
        }
        else
        {
            // An element's start tag; '>' and "/>" inside quoted attribute values end nothing.
            char last = 0;
            for (++i; i < size && text[i] != '>'; ++i)
            {
                if (text[i] == '"' || text[i] == '\'')
                {
                    const char quote = text[i];
                    for (++i; i < size && text[i] != quote; ++i) {}
                    // After b="x/" the last character is the quote, so the slash is not taken for
                    // an empty element's end.
                    last = quote;
                    continue;
                }
                last = text[i];
            }

            // An empty element leaves depth unchanged, as no closing tag will lower it.
            if (last != '/' && ++depth > maxDepth)
                return false;
            ++i;
        }
    }

    return true;
}
