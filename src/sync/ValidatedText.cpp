/*
 * Checks raw bytes before they become a juce::String, with nullopt for a refusal.
 */
#include "ValidatedText.h"

#include <cstring>
#include <limits>

std::optional<juce::String> validUtf8Text (const void* data, std::size_t size)
{
    if (size == 0)
        return juce::String();

    const auto* bytes = static_cast<const char*> (data);
    // The size test comes first, so the casts to int cannot truncate.
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()) || std::memchr (bytes, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size)))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, static_cast<int> (size));
}
