#include "GenericFirmwareUpdater.h"

GenericFirmwareUpdater::GenericFirmwareUpdater (HidDevices&, FirmwareDataOTA* firmware) : FirmwareUpdater (firmware)
{
}
