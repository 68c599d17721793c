#pragma once

#include "SourceSyncTreeBridgeBase.h"

#include <sync/DeckSyncTypes.h>
#include <sync/LevelWithAnchorT.h>

/** One console input: the digital gain, its mix level and link (the first "MIX" child of the input's
    group) and its analogue settings. The level keeps the console's anchor when the application writes
    it; a microphone type outside -1..12 is sent as -1. Message thread. */
class SourceSyncTreeBridge : public SourceSyncTreeBridgeBase
{
public:
    /** tenStride: the input's "MIX" child is 10 x sourceIndex (13 x sourceIndex when false). */
    SourceSyncTreeBridge (SyncTree* tree, ConsoleSourceSettings& source, int sourceIndex, bool tenStride);
    ~SourceSyncTreeBridge() override;

protected:
    void rebuild (bool on) override;

private:
    SyncProperty<DeckSyncTypes::Mix::LevelWithAnchorT> levelProperty;
    SyncProperty<bool> mixLinkProperty;

    std::unique_ptr<SyncTreePropertyBridge<float, DeckSyncTypes::Mix::LevelWithAnchorT>> levelBridge;
    std::unique_ptr<SyncTreePropertyBridge<bool, bool>> mixLinkBridge;
    std::unique_ptr<SyncTreePropertyBridge<bool, int>> powerBridge;
    std::unique_ptr<SyncTreePropertyBridge<bool, bool>> phaseFlipBridge;
    std::unique_ptr<SyncTreePropertyBridge<int, int>> instrumentGainBridge;
    std::unique_ptr<SyncTreePropertyBridge<int, int>> microphoneGainBridge;
    std::unique_ptr<SyncTreePropertyBridge<int, InputComboType>> microphoneTypeBridge;
};
