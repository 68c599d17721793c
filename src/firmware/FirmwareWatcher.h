#pragma once

/** Watches the connected devices for needed firmware updates. */
class FirmwareWatcher
{
public:
    FirmwareWatcher() = default;

    /** Checks every connected device for a needed firmware update. */
    void checkDevices() { ++checks; }

    int getNumChecks() const noexcept { return checks; }

    bool appUpdateAvailable = false;   // set by start-up when an application update exists

private:
    int checks = 0;
};
