#pragma once

class HidDevices;

/** Whether the present device deviceId should take a firmware update: a device in update mode, one
    older than its catalogue entry, and a wireless unit that says so when asked. The wireless units are
    asked over HID (each question holds the registry's exchange lock for its write and reply, up to
    2000 ms), so the call may block for several seconds. False for an absent device. Any thread. */
bool isFirmwareUpdateAvailable (int deviceId, HidDevices& registry);
