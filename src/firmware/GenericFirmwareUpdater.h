#pragma once

#include <firmware/catalogue/FirmwareUpdater.h>

class HidDevices;

/** The program's one firmware updater, which will hand each update to the updater of the device's
    family. So far it updates nothing: it only shows the updater face. Message thread. */
class GenericFirmwareUpdater : public FirmwareUpdater
{
public:
    /** The registry is that of the devices to update; firmware may be null (no firmware source). */
    GenericFirmwareUpdater (HidDevices& registry, FirmwareDataOTA* firmware);
};
