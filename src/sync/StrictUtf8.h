#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

/** The one check that text from outside (files, devices, consoles) passes before it becomes a
    juce::String. The framework's own check admits overlong forms, surrogates and stray continuation
    bytes, and its string copies size their buffers by decoding but copy byte for byte: such text
    writes past the buffer. Only the shortest form of each scalar value passes here. A zero byte ends
    the text, as it does for the framework. Any thread; no state. */
namespace StrictUtf8
{
/** True for shortest-form UTF-8 of scalar values up to the first zero byte or size. */
bool isValid (const void* data, std::size_t size) noexcept;

/** The text up to the first zero byte or size as a juce::String; nothing when it is not strict
    UTF-8 or longer than a juce::String takes. */
std::optional<juce::String> toString (const char* data, std::size_t size);
} // namespace StrictUtf8
