#pragma once

#include <devices/BaseSessionInfo.h>
#include <sigslot/signal.hpp>

#include <juce_events/juce_events.h>

class HidDevices;
class Session;
class GenericFirmwareUpdater;

/** Decides when the views should offer a firmware update. It looks at the present devices when one
    arrives or leaves, when an update ends and when a view asks; the first device that is waiting in
    its update mode or has newer firmware posts one updateNeeded. It stays quiet while an update is
    being prepared or runs, and for good once suppressed is set (the application's own update is
    offered then); a receiver's transmitter with old firmware, which the device session reports, still
    raises updateNeeded at once. Message thread only. */
class FirmwareWatcher
{
public:
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** The registry, the device session and the updater outlive the watcher. */
    FirmwareWatcher (HidDevices& registry, Session& session, GenericFirmwareUpdater& updater);
    ~FirmwareWatcher();

    /** Checks the present devices (transmitters excepted: their receivers stand for them) and posts
        updateNeeded for the first one that needs an update. Checking a wireless receiver asks it over
        the radio, which may hold the message thread for about 2 s. */
    void checkDevices();

    Signal updateNeeded;              // a device should be updated
    Signal firmwareWindowRequested;   // raised by views that want the firmware window; never by the watcher

private:
    HidDevices& registry;
    GenericFirmwareUpdater& updater;

public:
    bool suppressed = false;   // set once the application update is offered; never cleared

private:
    sigslot::scoped_connection addedConnection, removedConnection, finishedConnection, transmitterConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareWatcher)
    JUCE_DECLARE_NON_COPYABLE (FirmwareWatcher)
};
