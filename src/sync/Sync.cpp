#include "Sync.h"

#include "SyncTree.h"

#include <cstring>

Sync::Sync (const juce::ValueTree& tree, SyncTree& ownerTree)
    : juce::ValueTreeSynchroniser (tree), owner (&ownerTree)
{
}

Sync::~Sync() = default;

void Sync::stateChanged (const void* encodedChange, size_t encodedChangeSize)
{
    if (owner->holdUntilFullSync() && ! owner->isSynced())
        return;

    // Applying a peer's change re-encodes it here byte for byte; sending it back would echo.
    if (encodedChangeSize == lastReceived.getSize()
        && (encodedChangeSize == 0 || std::memcmp (encodedChange, lastReceived.getData(), encodedChangeSize) == 0))
        return;

    owner->send (encodedChange, encodedChangeSize);
}
