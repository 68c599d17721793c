#pragma once

#include <sync/EffectsParameters.h>
#include <sync/Identifiers.h>
#include <sync/SyncArray.h>

namespace DeckSyncTypes
{
/** The voice-effect sets of the console's pads, one record per "EFFECTS_PARAMETERS" child keyed by
    its "effectsIdx" (the index of the pad it belongs to). */
class PadEffects : public SyncArray::Indexed<DeckSyncEffects::EffectsParameters<0>>
{
public:
    /** path: the node types down to the effect sets, normally "PADEFFECTS", "EFFECTS_PARAMETERS". */
    PadEffects (SyncTree* syncTree, std::vector<juce::Identifier> nodePath) : Indexed (syncTree, std::move (nodePath), IDs::effectsIdx) {}
};
} // namespace DeckSyncTypes
