/*
 * Links three application modes to three console properties through bridges that exist only while
 * enabled is true. The constructor connects the switch's signal; each change of it drops the
 * bridges and, when on, builds new ones and primes them.
 */
#include "GuiSyncTreeBridge.h"

#include <sync/Identifiers.h>

GuiSyncTreeBridge::GuiSyncTreeBridge (SyncTree* tree, EqParamModes& modesToBridge)
    : modes (&modesToBridge),
      highModeProperty (tree, { IDs::GUI }, IDs::eqParamModeHigh, {}),
      midModeProperty (tree, { IDs::GUI }, IDs::eqParamModeMid, {}),
      lowModeProperty (tree, { IDs::GUI }, IDs::eqParamModeLow, {})
{
    enabled.changed.connect (&GuiSyncTreeBridge::onEnabledChanged, this);
}

GuiSyncTreeBridge::~GuiSyncTreeBridge()
{
    if (enabled.get())
        enabled.set (false);

    lowBridge.reset();
    midBridge.reset();
    highBridge.reset();
}

void GuiSyncTreeBridge::onEnabledChanged (bool on)
{
    // The old bridges go before new ones are made, so two never link the same pair.
    highBridge.reset();
    midBridge.reset();
    lowBridge.reset();

    if (! on)
        return;

    highBridge = std::make_unique<ModeBridge> (modes->high, highModeProperty);
    midBridge = std::make_unique<ModeBridge> (modes->mid, midModeProperty);
    lowBridge = std::make_unique<ModeBridge> (modes->low, lowModeProperty);

    // Calling the console-side handler by hand hands over the current value without waiting for a
    // change.
    for (auto* bridge : { highBridge.get(), midBridge.get(), lowBridge.get() })
        bridge->propertyChanged (bridge->getProperty().get());
}
