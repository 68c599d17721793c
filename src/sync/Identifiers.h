#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The names of the console tree: node types in upper case, properties in lower camel case.
    Texts are kept letter for letter as the console spells them, misspellings included; each is
    listed once, in IdentifierList.h. */
namespace IDs
{
#define MIXORA_IDENTIFIER(name) extern const juce::Identifier name;
#include "IdentifierList.h"
#undef MIXORA_IDENTIFIER

/** Every tree identifier, in the list's order. */
const std::vector<juce::Identifier>& all();
} // namespace IDs
