/*
 * Fits the shared wireless update to one transmitter and receiver pair; the archive from
 * selectFirmware stays in place until the next selection made while no update runs, or until
 * destruction.
 */
#include "KestalFirmwareUpdater.h"

#include "WirelessImageNames.h"

#include <firmware/catalogue/EmbeddedFirmware.h>

KestalFirmwareUpdater::KestalFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                             platform::clock::Clock* stepClock)
    : WirelessFirmwareUpdater (hid, thread, firmware, stepClock)
{
}

KestalFirmwareUpdater::~KestalFirmwareUpdater()
{
    // No step may read the archive once it is freed.
    leaveWorker();
    archive.reset();
}

void KestalFirmwareUpdater::selectFirmware (int id)
{
    WirelessFirmwareUpdater::selectFirmware (id);
    if (! isRunning())
    {
        // Frees the old archive before the next is opened, so the two are never held together.
        archive.reset();
        archive = openArchive (registry.getDeviceInfo (id), getEmbeddedFirmwareImage (transmitterProductId, false));
    }
    firmwareReady();
}

bool KestalFirmwareUpdater::acceptsDevice (int id)
{
    const auto device = registry.getDeviceInfo (id);
    // An id without a device in the registry is refused before productId is read; product 87 would
    // fail both comparisons.
    return device && (device->productId == transmitterProductId || device->productId == receiverProductId);
}

juce::StringArray KestalFirmwareUpdater::appImageTx() { return wirelessImageNames ("kestal.appTx"); }
juce::StringArray KestalFirmwareUpdater::appImageRx() { return wirelessImageNames ("kestal.appRx"); }
