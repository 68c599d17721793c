#pragma once

#include <cstdint>

class HidDevices;

// Report-1 control commands of the wireless units, for the device objects and the firmware check.
// Each claims the device for the call and releases it before returning, and holds the registry's
// exchange lock from before its write to the end of its reply wait (2000 ms per command). Payloads are
// 16 bytes, command letter first; a reply echoes the letter and carries 'A' in byte 1 when accepted.
// Any thread.

/** A query: command, then zeros. True, with value set to reply byte 2, when the unit answered with
    'A'; false, value untouched, otherwise. */
bool sendWirelessQuery (int deviceId, std::uint8_t command, std::uint8_t& value, HidDevices& registry);

/** 'B': reads the unit's mode byte into value (1 = on), as sendWirelessQuery. */
bool sendWirelessQueryB (int deviceId, std::uint8_t& value, HidDevices& registry);

/** 'Y' (on) or 'N' (off), byte 1 = 0 when flag is true and 1 when it is false. 'Y' succeeds once
    written; 'N' only when the unit answers 'N', 'A'. */
bool sendWirelessModeCommand (int deviceId, HidDevices& registry, bool on, bool flag);

/** 'w'; when acknowledged with byte 2 = 0, true. Otherwise 'v', and whether that is acknowledged. */
bool probeWirelessDevice (int deviceId, HidDevices& registry);
