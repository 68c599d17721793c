/*
 * Performs single exchanges for callers that hold no device object. Each function claims the
 * device, fills a zeroed payload and passes it to sendHidCommand. The two queries also require the
 * acknowledgement in reply byte 1 before they touch their output.
 */
#include "StandaloneWirelessCommands.h"

#include "SendHidCommand.h"
#include "WirelessPackets.h"

#include <hid/HidDevices.h>
#include <hid/HidProductFamily.h>

#include <array>

namespace
{
constexpr std::uint8_t massStorageCommand = 0x51; // 'Q'
constexpr std::uint8_t volumeSerialReportId = 15;
constexpr std::size_t volumeSerialPayloadSize = 62;
constexpr std::uint32_t queryTimeoutMs = 2000;
constexpr std::uint8_t lowBatteryBelow = 5;
} // namespace

bool queryBatteryLow (bool& low, HidDevices& registry, int deviceId)
{
    const auto info = registry.getDeviceInfo (deviceId);
    if (! info)
        return false;

    const auto productId = info->productId;
    // These products are answered before the device is claimed, so nothing is sent to them.
    if (! isWirelessProductId (productId) || productId == 105 || productId == 106)
    {
        low = false;
        return true;
    }

    // The handle is not used again by name; it lives to the end of the function so that the claim
    // covers the exchange.
    const auto handle = HidDevices::acquire (registry, deviceId);
    std::array<std::uint8_t, WirelessPackets::longPacketSize> packet {}, reply {};
    packet[0] = 0x00; // command 0: battery level
    packet[1] = WirelessPackets::getMarker;
    const auto result = sendHidCommand (WirelessPackets::packetReportId, 0x00, packet.data(), packet.size(), reply.data(),
                                        reply.size(), deviceId, registry, true, queryTimeoutMs);
    if (result != HidCommandResult::success || reply[1] != WirelessPackets::acknowledged)
        return false;
    // The comparison is strict: a reply of 4 is low, 5 is not.
    low = reply[2] < lowBatteryBelow;
    return true;
}

bool sendMassStorageCommand (int deviceId, HidDevices& registry)
{
    const auto handle = HidDevices::acquire (registry, deviceId);
    std::array<std::uint8_t, 8> payload {};
    payload[0] = massStorageCommand;
    // With no reply wanted, sendHidCommand returns straight after the write, so the null buffer
    // and the zero timeout are never used.
    return sendHidCommand (WirelessPackets::controlReportId, massStorageCommand, payload.data(), payload.size(),
                           nullptr, 0, deviceId, registry, false, 0)
           == HidCommandResult::success;
}

bool queryVolumeSerial (int deviceId, HidDevices& registry, std::uint32_t& serial)
{
    const auto handle = HidDevices::acquire (registry, deviceId);
    std::array<std::uint8_t, volumeSerialPayloadSize> payload {}, reply {};
    payload[0] = 0x00;
    payload[1] = 0x01;
    const auto result = sendHidCommand (volumeSerialReportId, 0x00, payload.data(), payload.size(), reply.data(),
                                        reply.size(), deviceId, registry, true, queryTimeoutMs);
    if (result != HidCommandResult::success || reply[1] != WirelessPackets::acknowledged)
        return false;
    // Little-endian: bytes 3 to 6 holding 78 56 34 12 (hex) give 0x12345678. Each byte is widened
    // to unsigned before its shift, since a promoted signed int could not hold a top byte of 0x80
    // or more shifted by 24.
    serial = static_cast<std::uint32_t> (reply[3]) | static_cast<std::uint32_t> (reply[4]) << 8
             | static_cast<std::uint32_t> (reply[5]) << 16 | static_cast<std::uint32_t> (reply[6]) << 24;
    return true;
}
