#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

class HidDevices;

// Report-1 control commands of the wireless units, for the device objects, the firmware check and the
// firmware updates. Payloads are 16 bytes, command letter first; a reply echoes the letter and carries
// 'A' in byte 1 when accepted. Each command holds the registry's exchange lock from before its write
// to the end of its reply wait. Any thread.

/** The reply buffer of a report-1 command. */
using WirelessReply = std::array<std::uint8_t, 16>;

/** False for the commands that no reply follows: 'R' (restart), 'Y' (apply, or mode on) and 'Z'
    (start the new firmware). */
bool wirelessCommandAwaitsReply (std::uint8_t command) noexcept;

/** One command: the letter, the parameters (at most 15, the rest zero). The caller holds a claim on
    the device. When the command awaits a reply, reply is cleared and then holds the first report
    whose byte 0 is the letter, within timeoutMs. True when written and, if a reply was awaited, it
    came with 'A' in byte 1. */
bool sendWirelessCommand (std::uint8_t command, int deviceId, std::uint32_t timeoutMs, HidDevices& registry,
                          WirelessReply& reply, std::initializer_list<std::uint8_t> parameters = {});

// The calls below claim the device for the call and release it before returning; their replies are
// awaited 2000 ms.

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
