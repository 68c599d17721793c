#pragma once

#include "BindingSet.h"

#include <devices/CommsInputDevice.h>

#include <cstdint>

/** The binding set of every device family: which observables of a device object are joined to which
    fields of its record, in which direction and order, and the record listeners that live while the
    object is bound. The device session applies a kind's set when it builds the object and undoes the
    same set when it releases it. Sets are built once, on first use. Message thread. */
class DeviceBindings
{
public:
    /** The set for a device kind's object; null for the kinds that have none (no object, or the
        transmitter channels, which TransmitterChannelBinding joins). */
    static const DeviceBindingSet* forKind (std::int32_t kind);

    /** The first audio-endpoint controller with the record's `inputEndpoint`. */
    static const BindingSet<CommsInputDevice>& inputEndpoint();
    /** The second controller (a two-input device's) with `inputEndpoint2`. */
    static const BindingSet<CommsInputDevice>& inputEndpoint2();

    /** A transmitter recording in mode 1 or 3 must keep its command-6 value at 1: sets the record's
        `wireless.txCmd6Value` to 1 then, else does nothing. */
    static void enforceRecordingOn (DeviceState& record);
};
