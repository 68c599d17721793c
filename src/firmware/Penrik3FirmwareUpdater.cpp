/*
 * Supplies the wireless update with the one archive and the application image names of a Penrik 3
 * unit, transmitter or receiver; selectFirmware loads the archive, which is then kept until the
 * next selection outside an update.
 */
#include "Penrik3FirmwareUpdater.h"

#include "WirelessImageNames.h"

#include <firmware/catalogue/EmbeddedFirmware.h>

Penrik3FirmwareUpdater::Penrik3FirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                               platform::clock::Clock* stepClock)
    : WirelessFirmwareUpdater (hid, thread, firmware, stepClock)
{
}

Penrik3FirmwareUpdater::~Penrik3FirmwareUpdater()
{
    // No step may read the archive once it is freed.
    leaveWorker();
    archive.reset();
}

void Penrik3FirmwareUpdater::selectFirmware (int id)
{
    WirelessFirmwareUpdater::selectFirmware (id);
    // The worker may be reading the archive during an update, so it is replaced only when none
    // runs; firmwareReady follows in both cases.
    if (! isRunning())
    {
        archive.reset();
        archive = openArchive (registry.getDeviceInfo (id), getEmbeddedFirmwareImage (transmitterProductId, false));
    }
    firmwareReady();
}

bool Penrik3FirmwareUpdater::acceptsDevice (int id)
{
    const auto device = registry.getDeviceInfo (id);
    return device && (device->productId == transmitterProductId || device->productId == receiverProductId);
}

juce::StringArray Penrik3FirmwareUpdater::appImageTx() { return wirelessImageNames ("penrik3.appTx"); }
juce::StringArray Penrik3FirmwareUpdater::appImageRx() { return wirelessImageNames ("penrik3.appRx"); }
