#pragma once

#include <cstdint>

class HidDevices;

// Commands that claim the device themselves for the call, for callers without a device object: the
// device session (mass-storage switch, volume serial) and the firmware-update view (battery check).
// Each is one exchange under the registry's exchange lock; any thread.

/** Whether a wireless unit's battery is too low for an update. Products 105 and 106, and devices that
    are not wireless, have no such check: low = false, true. A wireless device is asked on report 9
    (36 bytes, whatever its packet size; 2000 ms): on 'A', low = reply byte 2 < 5 and true. False with
    low untouched when the device is absent or does not answer with 'A'. */
bool queryBatteryLow (bool& low, HidDevices& registry, int deviceId);

/** 'Q' on report 1 (8 bytes): switches a directly connected transmitter to USB mass storage. True once
    written; no answer is awaited. */
bool sendMassStorageCommand (int deviceId, HidDevices& registry);

/** The 32-bit serial number of the device's storage volume (report 15, 2000 ms). True only when the
    device answered with 'A', and serial was then written. */
bool queryVolumeSerial (int deviceId, HidDevices& registry, std::uint32_t& serial);
