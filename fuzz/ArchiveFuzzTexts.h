#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** What the program does with a text a loader gave it: the loaders' records hold UTF-8, which becomes
    a juce::String, which the views, the file names and the system calls convert again (to UTF-16 and
    UTF-32 among others). A text that is not strict UTF-8 overruns those conversions' buffers: here it
    must never arrive. */
inline void useLoadedText (const juce::String& text)
{
    const auto wide = text.toUTF32();
    const auto utf16 = text.toUTF16();
    juce::String copy (wide);
    copy << juce::String (utf16) << text.toLowerCase() << text.quoted();
    const juce::File asPath ("/" + text);
    if (asPath.getFileName().length() + copy.length() < 0)
        __builtin_trap();
}

inline void useLoadedText (const std::string& utf8)
{
    // As the session and the pads take their texts.
    useLoadedText (juce::String::fromUTF8 (utf8.c_str()));
}
