/*
 * Gives the shared wireless update what is particular to one kit: its two product ids, the
 * application image names and the archive, which selectFirmware opens and the destructor frees
 * only after leaving the worker.
 */
#include "JastelIIFirmwareUpdater.h"

#include "WirelessImageNames.h"

#include <firmware/catalogue/EmbeddedFirmware.h>

JastelIIFirmwareUpdater::JastelIIFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                                 platform::clock::Clock* stepClock)
    : WirelessFirmwareUpdater (hid, thread, firmware, stepClock)
{
}

JastelIIFirmwareUpdater::~JastelIIFirmwareUpdater()
{
    // No step may read the archive once it is freed.
    leaveWorker();
    archive.reset();
}

void JastelIIFirmwareUpdater::selectFirmware (int id)
{
    WirelessFirmwareUpdater::selectFirmware (id);
    if (! isRunning())
    {
        archive.reset();
        // The built-in image is looked up by the transmitter's id for either unit: selecting a
        // receiver (112) also passes the image of 110.
        archive = openArchive (registry.getDeviceInfo (id), getEmbeddedFirmwareImage (transmitterProductId, false));
    }
    // Also reached while an update runs, with the archive then left untouched.
    firmwareReady();
}

bool JastelIIFirmwareUpdater::acceptsDevice (int id)
{
    const auto device = registry.getDeviceInfo (id);
    return device && (device->productId == transmitterProductId || device->productId == receiverProductId);
}

juce::StringArray JastelIIFirmwareUpdater::appImageTx() { return wirelessImageNames ("jastelII.appTx"); }
juce::StringArray JastelIIFirmwareUpdater::appImageRx() { return wirelessImageNames ("jastelII.appRx"); }
