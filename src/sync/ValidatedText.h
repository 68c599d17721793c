#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

/** Bytes from outside the program (a download, a file) as text, only when they are well-formed UTF-8
    without a NUL byte: the framework's string functions step through a malformed sequence past the
    end of the text. Empty bytes give an empty text. Any thread. */
std::optional<juce::String> validUtf8Text (const void* data, std::size_t size);
