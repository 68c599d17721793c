/*
 * Recognises drag texts by their prefix and converts their fields to and from plain values. A
 * reader splits first, fetches fields with piece and only then unescapes them, since an unescaped
 * "#" would count as a separator. Malformed text raises no error: a missing field reads as empty
 * and a number without digits as 0.
 */
#include "DragDescriptions.h"

#include <sync/StringConstants.h>

#include <cstdint>

namespace
{
bool beginsWith (const juce::DragAndDropTarget::SourceDetails& details, const juce::String& prefix)
{
    return details.description.isString() && details.description.toString().startsWith (prefix);
}
} // namespace

namespace DragDescriptions
{
bool isAvailableAudioDescription (const juce::DragAndDropTarget::SourceDetails& d) { return beginsWith (d, Consts::availableAudioUidPrefix); }
bool isAvailableVirtualDescription (const juce::DragAndDropTarget::SourceDetails& d) { return beginsWith (d, Consts::availableVirtualUidPrefix); }
bool isChannelAudioDescription (const juce::DragAndDropTarget::SourceDetails& d) { return beginsWith (d, Consts::channelAudioUidPrefix); }
bool isChannelVirtualDescription (const juce::DragAndDropTarget::SourceDetails& d) { return beginsWith (d, Consts::channelVirtualUidPrefix); }

juce::StringArray split (const juce::String& description)
{
    // The prefix ends in "#", so it fills piece 0: "availableVirtualUID#8#Chat" gives
    // "availableVirtualUID", "8" and "Chat". An empty text still gives one empty piece.
    juce::StringArray pieces;
    int start = 0;
    for (;;)
    {
        const int end = description.indexOfChar (start, '#');
        if (end < 0)
        {
            pieces.add (description.substring (start));
            return pieces;
        }
        pieces.add (description.substring (start, end));
        start = end + 1;
    }
}

juce::String piece (const juce::StringArray& pieces, int index)
{
    return index >= 0 && index < pieces.size() ? pieces[index] : juce::String();
}

int readNumber (const juce::String& field)
{
    auto p = field.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    // Unsigned, so that too many digits wrap instead of overflowing a signed int: "4294967297"
    // reads as 1.
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10u + static_cast<std::uint32_t> (p.getAndAdvance() - '0');

    return static_cast<int> (negative ? 0u - value : value);
}

juce::String escapeText (const juce::String& text)
{
    // "%" has to be replaced first; the other way round, "#" would become "%23" and then "%2523".
    return text.replace ("%", "%25").replace ("#", "%23");
}

juce::String unescapeText (const juce::String& field)
{
    if (! field.containsChar ('%'))
        return field;

    juce::String text;
    for (int i = 0; i < field.length(); ++i)
    {
        // A single pass decodes each escape once: "%2523" becomes "%23", the text that was
        // escaped, whereas two replacements in a row could go on to turn it into "#".
        const auto code = field.substring (i, i + 3);
        if (code == "%23" || code == "%25")
        {
            text << (code == "%23" ? "#" : "%");
            i += 2;
        }
        else
        {
            text << juce::String::charToString (field[i]);
        }
    }
    return text;
}
} // namespace DragDescriptions
