/*
 * Supplies the wireless update with the archive and transmitter image names of one of two
 * stand-alone transmitter variants. The variant is fixed at construction and decides both the
 * built-in image and the names, whichever product id the selected unit reports.
 */
#include "QuibrelFirmwareUpdater.h"

#include "WirelessImageNames.h"

#include <firmware/catalogue/EmbeddedFirmware.h>

QuibrelFirmwareUpdater::QuibrelFirmwareUpdater (HidDevices& hid, juce::TimeSliceThread& thread, FirmwareDataOTA* firmware,
                                                bool isSecondVendor, platform::clock::Clock* stepClock)
    : WirelessFirmwareUpdater (hid, thread, firmware, stepClock), secondVendor (isSecondVendor)
{
}

QuibrelFirmwareUpdater::~QuibrelFirmwareUpdater()
{
    // No step may read the archive once it is freed.
    leaveWorker();
    archive.reset();
}

void QuibrelFirmwareUpdater::selectFirmware (int id)
{
    WirelessFirmwareUpdater::selectFirmware (id);
    // A selection made during an update keeps the archive in use, as the worker may be reading it.
    if (! isRunning())
    {
        archive.reset();
        archive = openArchive (registry.getDeviceInfo (id),
                               getEmbeddedFirmwareImage (secondVendor ? secondVendorProductId : quibrelProductId, false));
    }
    firmwareReady();
}

bool QuibrelFirmwareUpdater::acceptsDevice (int id)
{
    const auto device = registry.getDeviceInfo (id);
    // An absent device gives an empty result, so its product id is read only after that test.
    return device && (device->productId == quibrelProductId || device->productId == secondVendorProductId);
}

juce::StringArray QuibrelFirmwareUpdater::appImageTx()
{
    return wirelessImageNames (secondVendor ? "skarvo.appTx" : "quibrel.appTx");
}
