#pragma once

#include <cstddef>

/** Whether the elements of an XML text nest at most maxDepth deep, checked before a recursive parser
    sees the text. Comments, CDATA sections, processing instructions, declarations and quoted
    attribute values are skipped as a parser skips them, so that markup inside them neither counts
    nor hides an element; a closing tag without its opening one fails. */
bool isXmlNestingWithin (const char* text, std::size_t size, int maxDepth);
