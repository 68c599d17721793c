/*
 * Keeps one console's link and settings in step with the chosen device id and the `enabled`
 * switch. A new id claims the device and finds or makes its connection in the tree; `enabled`
 * starts that link and attaches the listeners, and the tree's change message then sets `synced`.
 * Console values arrive through SyncListener, while the change handlers carry the transfer mode
 * and the output multi-mode back. A new transfer mode is written to the tree only after a known
 * volume has been ejected or is found to be gone.
 */
#include "SyncTreeDevice.h"

#include <platform/volumes/LinuxVolumeSystem.h>
#include <sync/Identifiers.h>

namespace
{
/** The text of a path up to its last separator: the whole text without one, "/" when it is first. */
juce::String volumeRootOf (const juce::String& path)
{
    const int last = path.lastIndexOfChar ('/');
    if (last < 0)
        return path;
    // A separator at 0 would leave an empty text, so "/marker" gives "/", while
    // "/media/DISK/marker" gives "/media/DISK".
    if (last == 0)
        return "/";
    return path.substring (0, last);
}
} // namespace

// ownVolumes is declared ahead of volumes in the class and so is built first; volumes dereferences
// it when no system was passed in.
SyncTreeDevice::SyncTreeDevice (SyncMultiClient* consoleTree, HidDevices& registry, platform::VolumeSystem* volumeSystem)
    : CommsTargeteable (registry),
      tree (consoleTree),
      transferModeProperty (consoleTree, { IDs::SYSTEM }, IDs::transferModeType, TransferModeType {}),
      output (consoleTree),
      system (consoleTree),
      usbHostOnUsb2Property (consoleTree, { IDs::SYSTEM }, IDs::usbHostOnUsb2, 0),
      ownVolumes (volumeSystem == nullptr ? std::make_unique<platform::LinuxVolumeSystem>() : nullptr),
      volumes (volumeSystem != nullptr ? *volumeSystem : *ownVolumes)
{
    targetDeviceId.changed.connect (&SyncTreeDevice::onDeviceIdChanged, this);
    enabled.changed.connect (&SyncTreeDevice::onEnabledChanged, this);
    // Connected to `before`, not `changed`: the eject has to be tried ahead of the new mode being
    // stored and announced.
    transferMode.before.connect (&SyncTreeDevice::onTransferModeChanging, this);
    outputMultiMode.changed.connect (&SyncTreeDevice::onOutputMultiModeChanged, this);
}

SyncTreeDevice::~SyncTreeDevice()
{
    // Listeners go first, so that no tree message reaches this object while its link is being
    // stopped. The tree is used here and must outlive the device.
    syncListener.detach();
    tree->removeChangeListener (this);

    if (deviceHandle != nullptr)
    {
        setLinkRunning (false);
        deviceHandle.reset();
    }
}

void SyncTreeDevice::onDeviceIdChanged (int id)
{
    const auto info = hidDevices.getDeviceInfo (id);

    // The old claim is released before the new one is taken. The path is emptied because a later
    // mode change would otherwise eject the previous console's volume.
    deviceHandle.reset();
    volumePath.set ({});

    // Whatever the old link was, it belongs to the old device: stop it (which clears `synced`), so
    // no bridge stays on over a dead link and no idle connection keeps polling.
    setLinkRunning (false);

    // An unknown id stops here, with the old claim, path and link given up and nothing new
    // claimed.
    if (! info)
        return;

    deviceHandle = HidDevices::acquire (hidDevices, id);

    // Connections added here stay in the tree, so an id chosen a second time gets its earlier
    // connection back instead of a duplicate.
    std::shared_ptr<SyncMultiClient::Connection> found;
    for (const auto& existing : tree->getConnections())
    {
        if (auto hid = std::dynamic_pointer_cast<HidSyncMultiClientConnection> (existing); hid != nullptr && hid->getDeviceId() == id)
        {
            found = existing;
            break;
        }
    }

    if (found != nullptr)
    {
        connection = found;
    }
    else
    {
        connection = std::make_shared<HidSyncMultiClientConnection> (hidDevices, id);
        tree->addConnection (connection);
    }

    // A change of id does not run onEnabledChanged(), so a link that is already wanted has to be
    // started here.
    if (enabled.value)
    {
        setLinkRunning (true);
        tree->activateConnection (connection);
    }
}

void SyncTreeDevice::onEnabledChanged (bool on)
{
    setLinkRunning (on);

    if (on)
    {
        syncListener.attach();
        // Registered before the connection is activated, so that a change message caused by the
        // activation is not missed.
        tree->addChangeListener (this);
        tree->activateConnection (connection);
    }
    else
    {
        syncListener.detach();
        tree->removeChangeListener (this);
    }
}

void SyncTreeDevice::setLinkRunning (bool run)
{
    if (auto c = getHidConnection())
    {
        if (run)
            c->startLink();
        else
            c->stopLink();
    }

    // Cleared even when there is no connection to stop. Starting leaves `synced` alone;
    // changeListenerCallback() sets it when the tree arrives.
    if (! run)
        synced.set (false);
}

std::shared_ptr<HidSyncMultiClientConnection> SyncTreeDevice::getHidConnection() const
{
    return std::dynamic_pointer_cast<HidSyncMultiClientConnection> (connection);
}

void SyncTreeDevice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A timer still running would reach timerCallback() and stop the link that has just delivered
    // its tree.
    stopTimer();
    synced.set (true);
}

void SyncTreeDevice::timerCallback()
{
    stopTimer();
    setLinkRunning (false);
}

void SyncTreeDevice::onTransferModeChanging (TransferModeType newMode)
{
    if (revertingTransferMode)
        return;

    if (volumePath.value.isNotEmpty())
    {
        const juce::File root (volumeRootOf (volumePath.value));

        // The volume may hold cached writes: the console changes its mode only once it is gone. One
        // the user already unmounted or unplugged has nothing left to flush.
        if (volumes.isMounted (root) && ! volumes.ejectVolume (root))
        {
            // The queued call may run after this object is destroyed; the token expires with the
            // object, and the call then touches nothing. With the console in mode 0 and 1
            // requested, a failed eject leaves the tree at 0, and the local value returns from 1
            // to 0 on a later pass of the message loop.
            std::weak_ptr<int> alive = lifeToken;
            juce::MessageManager::callAsync ([this, alive] {
                if (alive.expired())
                    return;
                revertingTransferMode = true;
                transferMode.set (transferModeProperty.get());
                revertingTransferMode = false;
            });
            return;
        }

        // The volume is gone, so the next mode change must not try to eject it again.
        volumePath.set ({});
    }

    transferModeProperty.set (newMode);
}

void SyncTreeDevice::onOutputMultiModeChanged (OutputMultiModeType mode)
{
    output.outputMultiMode.set (mode);
}

bool SyncTreeDevice::findVolumeForHidDevice (const juce::Array<juce::File>& dravelMarkers, const juce::Array<juce::File>& padsMarkers,
                                             juce::File& foundPath, juce::Array<juce::File>* ownMatches)
{
    // An unknown device counts as nothing found, not as a failure, and foundPath is left as it
    // was.
    const auto info = hidDevices.getDeviceInfo (targetDeviceId.value);
    if (! info)
        return true;

    const auto expected = info->serialNumber;

    const auto scan = [&] (const juce::Array<juce::File>& markers, int mode) {
        bool taken = false;
        for (const auto& marker : markers)
        {
            // One volume that cannot be described ends the whole search with false; a mode and
            // path already set by an earlier match stay set.
            bool matches = false;
            if (! volumes.volumeBelongsToDevice (marker.getParentDirectory(), expected, matches))
                return false;

            // `enabled` is tested after the volume is described, so a failure is reported even
            // while the device is off.
            if (! matches || ! enabled.value)
                continue;

            if (ownMatches != nullptr)
                ownMatches->add (marker);

            if (! taken)
            {
                // The mode is set before the path. With the path first, the mode change would pass
                // through onTransferModeChanging() and eject the volume just found.
                taken = true;
                foundPath = marker;
                transferMode.set (static_cast<TransferModeType> (mode));
                volumePath.set (marker.getFullPathName());
            }

            if (ownMatches == nullptr)
                break;
        }
        return true;
    };

    // A match in the first list does not stop the second from being scanned, and a match there
    // replaces foundPath. A failure in the first list skips the second.
    return scan (dravelMarkers, 1) && scan (padsMarkers, 2);
}

void SyncTreeDevice::SyncListener::attach()
{
    device.transferModeProperty.addListener (this);
    device.output.outputMultiMode.addListener (this);
    device.usbHostOnUsb2Property.addListener (this);

    // Each handler is called once by hand, so the local properties take what the tree already
    // holds without waiting for a change.
    propertyChanged (static_cast<SyncPropertyBase<TransferModeType>&> (device.transferModeProperty));
    propertyChanged (static_cast<SyncPropertyBase<OutputMultiModeType>&> (device.output.outputMultiMode));
    propertyChanged (static_cast<SyncPropertyBase<int>&> (device.usbHostOnUsb2Property));
}

void SyncTreeDevice::SyncListener::detach()
{
    device.transferModeProperty.removeListener (this);
    device.output.outputMultiMode.removeListener (this);
    device.usbHostOnUsb2Property.removeListener (this);
}

void SyncTreeDevice::SyncListener::propertyChanged (SyncPropertyBase<TransferModeType>& property)
{
    // A change set here passes through onTransferModeChanging() like one made by the application,
    // so a known volume is ejected for it too.
    device.transferMode.set (property.get());
}

void SyncTreeDevice::SyncListener::propertyChanged (SyncPropertyBase<OutputMultiModeType>& property)
{
    device.outputMultiMode.set (property.get());
}

void SyncTreeDevice::SyncListener::propertyChanged (SyncPropertyBase<int>& property)
{
    // No change handler is connected to this property, so a local change is not written back from
    // here.
    device.usbHostOnUsb2.set (property.get());
}
