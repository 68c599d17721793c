#pragma once

#include <sync/Identifiers.h>
#include <sync/Pad.h>
#include <sync/SyncArray.h>

namespace DeckSyncTypes
{
/** The console's sound pads, one record per "PAD" child keyed by its "padIdx". */
class SoundPads : public SyncArray::Indexed<Pad>
{
public:
    /** path: the node types down to the pads, normally "SOUNDPADS", "PAD". */
    SoundPads (SyncTree* syncTree, std::vector<juce::Identifier> nodePath) : Indexed (syncTree, std::move (nodePath), IDs::padIdx) {}
};
} // namespace DeckSyncTypes
