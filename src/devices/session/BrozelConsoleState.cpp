/*
 * Derives a console's storage root and its flag from two observed values, the transfer mode and
 * the volume path: a change of either recomputes both, and each constructor computes them once at
 * the start.
 */
#include "BrozelConsoleState.h"

BrozelConsoleState::BrozelConsoleState()
{
    watchStorage();
}

BrozelConsoleState::BrozelConsoleState (BrozelConsoleState&& other)
    : syncEnabled (std::move (other.syncEnabled)),
      synced (std::move (other.synced)),
      transferModeType (std::move (other.transferModeType)),
      volumePath (std::move (other.volumePath)),
      outputMultiMode (std::move (other.outputMultiMode)),
      usbHostOnUsb2 (std::move (other.usbHostOnUsb2)),
      storageAvailable (std::move (other.storageAvailable)),
      padSyncState (std::move (other.padSyncState)),
      storageRoot (std::move (other.storageRoot))
{
    // The slots capture `this`, so the other object's connections cannot serve here: new ones are
    // made on this object's signals, and root and flag are worked out from the values taken over.
    watchStorage();
}

void BrozelConsoleState::watchStorage()
{
    transferModeConnection = transferModeType.changed.connect ([this] (const TransferModeType&) { updateStorage(); });
    volumePathConnection = volumePath.changed.connect ([this] (const juce::String&) { updateStorage(); });
    updateStorage();
}

void BrozelConsoleState::updateStorage()
{
    // The root first, so that a listener of the flag finds the root it announces.
    storageRoot.set (transferModeType.get() == padsTransferMode ? volumePath.get() : juce::String());
    storageAvailable.set (storageRoot.get().isNotEmpty());
}
