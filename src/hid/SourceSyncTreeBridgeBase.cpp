#include "SourceSyncTreeBridgeBase.h"

#include <sync/Identifiers.h>

SourceSyncTreeBridgeBase::SourceSyncTreeBridgeBase (SyncTree* consoleTree, ConsoleSourceSettings& sourceToBridge, int index)
    : tree (consoleTree), source (&sourceToBridge), sourceIndex (index)
{
    enabled.changed.connect (&SourceSyncTreeBridgeBase::onEnabledChanged, this);
}

SourceSyncTreeBridgeBase::~SourceSyncTreeBridgeBase()
{
    // Derived destructors switch off first, while their own bridges still exist; here only this
    // level's bridge can remain.
    enabled.set (false);
}

void SourceSyncTreeBridgeBase::rebuild (bool on)
{
    digitalGainBridge.reset();

    if (! on)
        return;

    digitalGainBridge = makeInputSourceIntBridge (source->digitalGain, tree, sourceIndex, IDs::INPUTSOURCE, IDs::inputDigitalGain);
    pullFromConsole (*digitalGainBridge);
}
