/*
 * Builds 28-byte requests for the on-device processing blocks and passes each through
 * exchangeProcessing, which finds the report id, runs one HID exchange and accepts the answer only
 * if it acknowledges. The getters hand the caller's reply buffer down to it. The setters drop the
 * reply, so their result says only whether the device acknowledged. Nothing is kept between calls.
 */
#include "ProcessingExchange.h"

#include "UsbMicReportId.h"

#include <devices/SendHidCommand.h>

#include <algorithm>

using namespace ProcessingExchange;

namespace
{
constexpr std::uint8_t acknowledged = 0x41; // 'A'

Packet request (std::uint8_t blockId, Command command)
{
    // Zero-filled, so bytes that no caller sets go out as 0.
    Packet packet {};
    packet[0] = blockId;
    packet[1] = static_cast<std::uint8_t> (command);
    return packet;
}

bool exchangeOnly (HidDevices& registry, int deviceId, const Packet& packet)
{
    Packet reply {};
    return exchangeProcessing (registry, deviceId, packet, reply);
}
} // namespace

bool exchangeProcessing (HidDevices& registry, int deviceId, const Packet& packet, Packet& reply)
{
    std::uint8_t reportId = 0;
    if (! usbMicProcessingReportId (registry, deviceId, reportId))
        return false;

    Packet answer {};
    constexpr auto size = static_cast<std::uint8_t> (packetSize);
    if (sendHidCommand (reportId, packet[0], packet.data(), size, answer.data(), size, deviceId, registry, true,
                        replyBudgetMs)
            != HidCommandResult::success
        || ! isAcknowledgedProcessingReply (answer.data(), answer.size()))
        return false;
    reply = answer;
    return true;
}

bool getProcessingBlock (HidDevices& registry, int deviceId, std::uint8_t blockId, Packet& reply)
{
    return exchangeProcessing (registry, deviceId, request (blockId, Command::getBlock), reply);
}

bool getProcessingField (HidDevices& registry, int deviceId, std::uint8_t blockId, std::uint8_t fieldIndex,
                         Packet& reply)
{
    auto packet = request (blockId, Command::getField);
    packet[2] = fieldIndex;
    return exchangeProcessing (registry, deviceId, packet, reply);
}

bool setProcessingBlock (HidDevices& registry, int deviceId, std::uint8_t blockId, const std::uint8_t* image,
                         std::size_t imageLength)
{
    auto packet = request (blockId, Command::setBlock);
    // The two header bytes leave 28 - 2 = 26 for the image: 26 bytes pass, 27 are refused before
    // the copy could run past the packet.
    if (imageLength > packet.size() - 2)
        return false;
    std::copy_n (image, imageLength, packet.begin() + 2);
    return exchangeOnly (registry, deviceId, packet);
}

bool setProcessingField (HidDevices& registry, int deviceId, std::uint8_t blockId, std::uint8_t fieldIndex,
                         Packet values)
{
    // values is the caller's packet by copy, so writing the header here leaves the original alone.
    values[0] = blockId;
    values[1] = static_cast<std::uint8_t> (Command::setField);
    values[2] = fieldIndex;
    return exchangeOnly (registry, deviceId, values);
}

bool isAcknowledgedProcessingReply (const std::uint8_t* reply, std::size_t length)
{
    // The length test comes first, so reply[1] is not read from an answer of 0 or 1 bytes.
    return length >= 2 && reply[1] == acknowledged;
}
