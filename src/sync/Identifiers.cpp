/*
 * Expands one name list twice, into the constants and into the vector that returns them together.
 */
#include "Identifiers.h"

namespace IDs
{
#define MIXORA_IDENTIFIER(name) const juce::Identifier name (#name);
#include "IdentifierList.h"
#undef MIXORA_IDENTIFIER

const std::vector<juce::Identifier>& all()
{
    // Copies the constants on the first call, so that call must come after they are constructed.
    static const std::vector<juce::Identifier> list {
#define MIXORA_IDENTIFIER(name) name,
#include "IdentifierList.h"
#undef MIXORA_IDENTIFIER
    };
    return list;
}
} // namespace IDs
