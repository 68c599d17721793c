#pragma once

#include <sync/Property_Base.h>

class HidDevices;

/** The base of every device object: the HID device id it talks to, as an observable. The device
    session creates an object detached (-1) and then points it at a device by setting the id (a write
    of the present id does nothing); each subclass hangs its own handler on the id's "changed" signal.
    Header-only: the HID library's console objects derive from it. Message thread. */
class CommsTargeteable
{
public:
    explicit CommsTargeteable (HidDevices& registry) : hidDevices (registry) {}
    virtual ~CommsTargeteable() = default;

    LocalProperty<int> targetDeviceId { -1 }; // -1: detached

protected:
    /** Every HID exchange of the object goes through this registry. */
    HidDevices& hidDevices;

private:
    JUCE_DECLARE_NON_COPYABLE (CommsTargeteable)
};
