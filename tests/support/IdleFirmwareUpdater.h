#pragma once

#include <firmware/catalogue/FirmwareUpdater.h>

namespace testsupport
{
/** An updater that never updates anything: its operations do nothing. For tests of the device
    session and its users, which emit its signals themselves. Header-only: its users link the firmware
    catalogue. */
class IdleFirmwareUpdater final : public FirmwareUpdater
{
public:
    explicit IdleFirmwareUpdater (FirmwareDataOTA* firmware = nullptr) : FirmwareUpdater (firmware) {}

    void start() override {}
    void selectFirmware (int) override {}
    void updateAllParts() override {}
};
} // namespace testsupport
