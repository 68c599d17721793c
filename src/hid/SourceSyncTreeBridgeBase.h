#pragma once

#include "ConsoleSourceSettings.h"

#include <sync/SyncTreePropertyBridge.h>

#include <memory>

/** What every console input bridges: its digital gain ("INPUTSOURCE" of the source's index). Setting
    `enabled` drops the bridges and, when true, rebuilds them and takes the console's values; derived
    bridges add their own in `rebuild`. Message thread. */
class SourceSyncTreeBridgeBase
{
public:
    SourceSyncTreeBridgeBase (SyncTree* tree, ConsoleSourceSettings& source, int sourceIndex);
    virtual ~SourceSyncTreeBridgeBase();

    LocalProperty<bool> enabled { false };

protected:
    /** Drops this object's bridges and, when on, makes them and pulls each once. Owners set `enabled`. */
    virtual void rebuild (bool on);

    SyncTree* tree;
    ConsoleSourceSettings* source;
    int sourceIndex;
    std::unique_ptr<SyncTreePropertyBridge<int, int>> digitalGainBridge;

private:
    void onEnabledChanged (bool on) { rebuild (on); }

    JUCE_DECLARE_NON_COPYABLE (SourceSyncTreeBridgeBase)
};

/** Pulls a bridge once, so that the console's value replaces the application's. */
template <typename Bridge>
void pullFromConsole (Bridge& bridge)
{
    bridge.propertyChanged (bridge.getProperty().get());
}
