/*
 * Links one input's mix level, mix link and analogue settings to properties of the console's tree.
 * A change of `enabled` reaches rebuild() through the base class; switching on makes each bridge
 * and pulls it once, so the console's values replace the application's, and switching off only
 * drops the bridges. Conversions that need more than a plain cast are put on the bridge before its
 * pull.
 */
#include "SourceSyncTreeBridge.h"

#include <sync/Identifiers.h>

namespace
{
std::vector<juce::Identifier> inputSourcePath() { return { IDs::INPUTSOURCE }; }
std::vector<juce::Identifier> mixPath() { return { IDs::MIX }; }
} // namespace

// The stride turns the input's index into its "MIX" child: index 2 gives child 20 with tenStride
// and child 26 without.
SourceSyncTreeBridge::SourceSyncTreeBridge (SyncTree* consoleTree, ConsoleSourceSettings& sourceToBridge, int index, bool tenStride)
    : SourceSyncTreeBridgeBase (consoleTree, sourceToBridge, index),
      levelProperty (consoleTree, (tenStride ? 10 : 13) * index, mixPath(), IDs::mixLevelWithAnchor,
                     DeckSyncTypes::Mix::LevelWithAnchorT (-1.0f, -1.0f)),
      mixLinkProperty (consoleTree, (tenStride ? 10 : 13) * index, mixPath(), IDs::mixLink, false)
{
}

SourceSyncTreeBridge::~SourceSyncTreeBridge()
{
    // At this point the virtual call still reaches this class's rebuild(); from the base
    // destructor it would reach only the base version.
    enabled.set (false);
}

void SourceSyncTreeBridge::rebuild (bool on)
{
    SourceSyncTreeBridgeBase::rebuild (on);

    // Old bridges go before new ones are made. Assigning over a live pointer would build the new
    // bridge first, leaving two on the same setting for a moment.
    levelBridge.reset();
    mixLinkBridge.reset();
    powerBridge.reset();
    phaseFlipBridge.reset();
    instrumentGainBridge.reset();
    microphoneGainBridge.reset();
    microphoneTypeBridge.reset();

    if (! on)
        return;

    levelBridge = std::make_unique<SyncTreePropertyBridge<float, DeckSyncTypes::Mix::LevelWithAnchorT>> (source->level, levelProperty);
    auto* level = levelBridge.get();
    // The tree stores level and anchor as one value, so a write starts from the current pair and
    // replaces the level alone: level -20 with anchor -6, set to -10, is sent as -10 with -6. The
    // raw pointer is to the bridge that holds this function.
    level->toSync = [level] (float value)
    {
        auto withAnchor = level->getProperty().get();
        withAnchor.level = value;
        return withAnchor;
    };
    pullFromConsole (*levelBridge);

    mixLinkBridge = std::make_unique<SyncTreePropertyBridge<bool, bool>> (source->mixLink, mixLinkProperty);
    pullFromConsole (*mixLinkBridge);

    // The analogue settings are addressed by the source index itself, not by the stride used for
    // the mix properties.
    powerBridge = std::make_unique<SyncTreePropertyBridge<bool, int>> (source->power, tree, sourceIndex, inputSourcePath(),
                                                                      IDs::inputPower, 0);
    pullFromConsole (*powerBridge);

    phaseFlipBridge = std::make_unique<SyncTreePropertyBridge<bool, bool>> (source->phaseFlip, tree, sourceIndex, inputSourcePath(),
                                                                           IDs::inputPhaseFlip, false);
    pullFromConsole (*phaseFlipBridge);

    instrumentGainBridge = std::make_unique<SyncTreePropertyBridge<int, int>> (source->instrumentGain, tree, sourceIndex,
                                                                              inputSourcePath(), IDs::inputInstrumentGain, 0);
    pullFromConsole (*instrumentGainBridge);

    microphoneGainBridge = makeInputSourceIntBridge (source->microphoneGain, tree, sourceIndex, IDs::INPUTSOURCE,
                                                     IDs::inputMicrophoneGain);
    pullFromConsole (*microphoneGainBridge);

    microphoneTypeBridge = std::make_unique<SyncTreePropertyBridge<int, InputComboType>> (
        source->microphoneType, tree, sourceIndex, inputSourcePath(), IDs::inputMicrophoneType, InputComboType {});
    // The range is checked before the cast, so the enum never receives a number outside it: 12
    // passes, 13 and -2 both become -1.
    microphoneTypeBridge->toSync = [] (int type) { return static_cast<InputComboType> (type >= -1 && type <= 12 ? type : -1); };
    pullFromConsole (*microphoneTypeBridge);
}
