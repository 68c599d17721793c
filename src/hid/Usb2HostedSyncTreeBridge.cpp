/*
 * Adds the console's usbHostOnUsb2 value to the digital gain bridged by the base class, making and
 * pulling both when `enabled` turns on.
 */
#include "Usb2HostedSyncTreeBridge.h"

#include <sync/Identifiers.h>

Usb2HostedSyncTreeBridge::Usb2HostedSyncTreeBridge (SyncTree* consoleTree, ConsoleSourceSettings& sourceToBridge, int index)
    : SourceSyncTreeBridgeBase (consoleTree, sourceToBridge, index)
{
}

Usb2HostedSyncTreeBridge::~Usb2HostedSyncTreeBridge()
{
    // Switched off here while the call still reaches this rebuild().
    enabled.set (false);
}

void Usb2HostedSyncTreeBridge::rebuild (bool on)
{
    SourceSyncTreeBridgeBase::rebuild (on);
    usbHostBridge.reset();

    if (! on)
        return;

    // The value lies under SYSTEM, not under an input, so sourceIndex is not passed.
    usbHostBridge = std::make_unique<SyncTreePropertyBridge<int, int>> (source->usbHostOnUsb2, tree, -1,
                                                                       std::vector<juce::Identifier> { IDs::SYSTEM },
                                                                       IDs::usbHostOnUsb2, 0);
    pullFromConsole (*usbHostBridge);
}
