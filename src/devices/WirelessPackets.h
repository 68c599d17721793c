#pragma once

#include "CompactTransmitterStatus.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

class HidDevices;

/** The wireless kits' packet protocol. Settings travel as fixed-size packets on output report 9
    (27 or 36 bytes: the device object's packet size), a few control commands on report 1. Every call is
    one exchange through sendHidCommand, with a reply buffer of its own; a reply is judged on byte 0 (the
    command echoed) and byte 1 ('A' when the device accepted). A failed or refused exchange leaves the
    caller's output untouched; nothing is retried. The caller holds a claim on the open device.
    Any thread: the message thread, the polling timers' threads, the updater thread. */
namespace WirelessPackets
{
constexpr std::uint8_t packetReportId = 9;
constexpr std::uint8_t controlReportId = 1;
constexpr int shortPacketSize = 27;
constexpr int longPacketSize = 36;
constexpr int controlPayloadSize = 16;
constexpr std::uint8_t acknowledged = 0x41; // 'A'
constexpr std::uint8_t getMarker = 1;       // byte 1 of a get packet

constexpr std::uint32_t setTimeoutMs = 250;
constexpr std::uint32_t getTimeoutMs = 2000;
constexpr std::uint32_t controlTimeoutMs = 250;

/** The name field: 21 UTF-8 bytes and at least one terminating zero. */
constexpr int nameFieldSize = 22;

/** Relay sub commands of command 13 + c. */
constexpr std::uint8_t relayCommand1Value (int channel) { return static_cast<std::uint8_t> (6 + channel); }
constexpr std::uint8_t relayCommand6Value = 24;
constexpr std::uint8_t relayStatusHold = 30;

using ControlPayload = std::array<std::uint8_t, controlPayloadSize>;
} // namespace WirelessPackets

/** Set packet [command, sub, data...]: true only when the device answered with 'A' within 250 ms.
    False without sending when count does not fit the packet. */
bool sendWirelessSetCommand (HidDevices& registry, int deviceId, int packetSize, std::uint8_t command,
                             const std::uint8_t* data, int count, std::uint8_t sub);

/** Get packet [command, 1, sub]: on 'A' within 2000 ms copies count bytes from reply byte 2 into out. */
bool sendWirelessGetCommand (HidDevices& registry, int deviceId, int packetSize, std::uint8_t command,
                             std::uint8_t* out, int count, std::uint8_t sub);

/** A one-byte setting. Relayed: [relayCommand, command, value]; direct: [command, relayCommand, value]. */
bool sendWirelessByte (HidDevices& registry, int deviceId, int packetSize, std::uint8_t command,
                       std::uint8_t relayCommand, std::uint8_t value, bool relayed);

/** Sends name in the 22-byte name field; a name of 22 UTF-8 bytes or more sends nothing and gives false. */
bool writeWirelessName (HidDevices& registry, int deviceId, int packetSize, const juce::String& name,
                        std::uint8_t command);

/** Reads the name field; true once the device answered, even when the field held no usable name (name
    is then empty). On failure name is untouched. */
bool readWirelessName (HidDevices& registry, int deviceId, int packetSize, juce::String& name, std::uint8_t command);

/** The name a read field holds: empty for an unwritten field (bytes 0 to 20 all 0x0F) and for one with a
    byte of 0x80 or above before its first zero; otherwise the text up to the first zero. Reads at most
    length bytes (the field is 22; byte 21 counts as zero). */
juce::String decodeWirelessNameField (const std::uint8_t* field, std::size_t length);

/** A packet the caller built whole (packetSize bytes) on report 9; expects payload byte 0. On success
    reply (packetSize bytes) receives the answer. True when a matching reply came. */
bool exchangeWirelessRaw (HidDevices& registry, int deviceId, int packetSize, const std::uint8_t* payload,
                          std::uint32_t timeoutMs, std::uint8_t* reply);

/** A 16-byte payload on report 1, 250 ms for a reply whose byte 0 repeats payload byte 0. */
bool exchangeWirelessReport1 (HidDevices& registry, int deviceId, const WirelessPackets::ControlPayload& payload,
                              WirelessPackets::ControlPayload& reply);

/** The receiver's compact status of transmitter channel 0 or 1: ['U', c + 1] on report 1, 250 ms. */
bool queryCompactTransmitterStatus (HidDevices& registry, int deviceId, int channel, CompactTransmitterStatus& status);
