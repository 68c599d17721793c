#pragma once

#include "EqParamModes.h"

#include <sync/SyncTreePropertyBridge.h>

#include <memory>

/** Keeps the three equaliser parameter modes of the console's own screen ("GUI" node) equal with
    the application's. While `enabled` the modes are bridged both ways; each switch-on rebuilds the
    bridges and takes the console's values. Message thread. */
class GuiSyncTreeBridge
{
public:
    using ModeBridge = SyncTreePropertyBridge<DeckSyncTypes::EqParam::EQParamMode, DeckSyncTypes::EqParam::EQParamMode>;

    GuiSyncTreeBridge (SyncTree* tree, EqParamModes& modes);
    ~GuiSyncTreeBridge();

    LocalProperty<bool> enabled { false };

private:
    void onEnabledChanged (bool on);

    EqParamModes* modes;
    SyncProperty<DeckSyncTypes::EqParam::EQParamMode> highModeProperty;
    SyncProperty<DeckSyncTypes::EqParam::EQParamMode> midModeProperty;
    SyncProperty<DeckSyncTypes::EqParam::EQParamMode> lowModeProperty;
    std::unique_ptr<ModeBridge> highBridge, midBridge, lowBridge;

    JUCE_DECLARE_NON_COPYABLE (GuiSyncTreeBridge)
};
