/*
 * Turns device arrivals, departures and finished updates into a walk over the registry that looks
 * for a device in need of firmware. The walk ends at the first such device and posts a single
 * updateNeeded(). A transmitter channel named by the session skips the walk and leads to
 * updateNeeded() directly, which is why the walk passes over wireless transmitters.
 */
#include "FirmwareWatcher.h"

#include "GenericFirmwareUpdater.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/catalogue/FirmwareUpdateCheck.h>
#include <hid/HidDevices.h>
#include <hid/HidProductFamily.h>
#include <sync/SupportedUsbDevice.h>

FirmwareWatcher::FirmwareWatcher (HidDevices& hidDevices, Session& session, GenericFirmwareUpdater& firmwareUpdater)
    : registry (hidDevices), updater (firmwareUpdater)
{
    addedConnection = registry.deviceAdded.connect ([this] (int) { checkDevices(); });
    removedConnection = registry.deviceRemoved.connect ([this] (int) { checkDevices(); });
    finishedConnection = updater.finished.connect ([this] (FirmwareUpdater::State) { checkDevices(); });
    transmitterConnection = session.firmwareUpdateRequired.connect ([this] (BaseSessionInfo::UID uid) {
        if (DeviceKind::isTransmitterChannel (uid.kind))
            updateNeeded();
    });
}

FirmwareWatcher::~FirmwareWatcher()
{
    transmitterConnection.disconnect();
    finishedConnection.disconnect();
    removedConnection.disconnect();
    addedConnection.disconnect();
}

void FirmwareWatcher::checkDevices()
{
    // An id other than -1 means that the updater holds a device. The updater returns its id to -1
    // before it raises finished, so the check tied to that signal gets past this test.
    if (suppressed || updater.deviceId.get() != -1)
        return;

    for (const int id : registry.getDeviceIds())
    {
        const auto info = registry.getDeviceInfo (id);
        if (! info.has_value() || isWirelessTxProductId (info->productId))
            continue;

        // A device in update mode counts as needing firmware without the availability check being
        // asked.
        const bool listed = isUsbDeviceInUpdateMode (info->vendorId, info->productId);
        if (listed || isFirmwareUpdateAvailable (id, registry))
        {
            // Posted: the listeners run after this check has returned, and not at all once the
            // watcher is gone.
            juce::MessageManager::callAsync ([watcher = juce::WeakReference<FirmwareWatcher> (this)] {
                if (auto* w = watcher.get())
                    w->updateNeeded();
            });
            return;
        }
    }
}
