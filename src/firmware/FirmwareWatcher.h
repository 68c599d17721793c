#pragma once

#include <sigslot/signal.hpp>

class HidDevices;
class MixoraSession;
class GenericFirmwareUpdater;

/** Watches the connected devices for needed firmware updates. A placeholder until the firmware
    watcher is built: it only counts the checks it is asked for. */
class FirmwareWatcher
{
public:
    /** The registry, the session and the updater outlive the watcher. */
    FirmwareWatcher (HidDevices& registry, MixoraSession& session, GenericFirmwareUpdater& updater)
        : hidDevices (registry), mixoraSession (session), firmwareUpdater (updater)
    {
    }

    /** Checks every connected device for a needed firmware update. */
    void checkDevices() { ++checks; }

    int getNumChecks() const noexcept { return checks; }

    sigslot::signal_st<> firmwareWindowRequested;   // a view asks for the firmware update window; never raised here

    bool appUpdateAvailable = false;   // set by start-up when an application update exists

private:
    [[maybe_unused]] HidDevices& hidDevices;
    [[maybe_unused]] MixoraSession& mixoraSession;
    [[maybe_unused]] GenericFirmwareUpdater& firmwareUpdater;
    int checks = 0;
};
