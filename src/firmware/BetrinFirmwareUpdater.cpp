/*
 * Updates a transmitter or a receiver from one embedded image, which is opened as an archive on
 * selection and freed once the worker has been left.
 */
#include "BetrinFirmwareUpdater.h"

#include "WirelessImageNames.h"

#include <firmware/catalogue/EmbeddedFirmware.h>

BetrinFirmwareUpdater::BetrinFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                             platform::clock::Clock* stepClock)
    : WirelessFirmwareUpdater (hid, thread, firmware, stepClock)
{
}

BetrinFirmwareUpdater::~BetrinFirmwareUpdater()
{
    // No step may read the archive once it is freed.
    leaveWorker();
    archive.reset();
}

void BetrinFirmwareUpdater::selectFirmware (int id)
{
    WirelessFirmwareUpdater::selectFirmware (id);
    // A running update reads the archive on the worker, so a selection made meanwhile leaves it in
    // place.
    if (! isRunning())
    {
        archive.reset();
        // The transmitter's image is opened even when id names a receiver.
        archive = openArchive (registry.getDeviceInfo (id), getEmbeddedFirmwareImage (transmitterProductId, false));
    }
    firmwareReady();
}

bool BetrinFirmwareUpdater::acceptsDevice (int id)
{
    const auto device = registry.getDeviceInfo (id);
    return device && (device->productId == transmitterProductId || device->productId == receiverProductId);
}

juce::StringArray BetrinFirmwareUpdater::appImageTx() { return wirelessImageNames ("betrin.appTx"); }
juce::StringArray BetrinFirmwareUpdater::appImageRx() { return wirelessImageNames ("betrin.appRx"); }
