/*
 * Builds packets for wireless devices, sends them through sendHidCommand and unpacks the replies.
 * Set and get commands share one path: a size check, a zeroed buffer, one exchange and a test of
 * the status byte; the name and single-byte helpers are built on them. The raw and report 1
 * exchanges skip the status test. Outputs are written only after success, so a failed call leaves
 * the caller's values as they were.
 */
#include "WirelessPackets.h"

#include "SendHidCommand.h"

#include <algorithm>
#include <cstring>

using namespace WirelessPackets;

namespace
{
// Replies are read into a buffer of the longest packet, whatever the device's own size.
using PacketBuffer = std::array<std::uint8_t, longPacketSize>;

// The lower bound leaves room for the two header bytes and at least one more; the upper one keeps
// copies inside PacketBuffer.
bool isPacketSize (int packetSize)
{
    return packetSize > 2 && packetSize <= longPacketSize;
}

// Two header bytes precede the data, so a 27-byte packet takes 25 bytes and a count of 26 is
// refused. A negative count must be refused here, because the later cast to size_t would make it
// huge.
bool fitsPacket (int packetSize, int count)
{
    return isPacketSize (packetSize) && count >= 0 && count <= packetSize - 2;
}

// One packet on report 9 answered by a packet that echoes its byte 0; true on the reply with 'A'.
bool exchangeAcknowledged (HidDevices& registry, int deviceId, int packetSize, const PacketBuffer& packet,
                           PacketBuffer& reply, std::uint32_t timeoutMs)
{
    const auto result = sendHidCommand (packetReportId, packet[0], packet.data(), static_cast<std::uint16_t> (packetSize),
                                        reply.data(), static_cast<std::uint8_t> (packetSize), deviceId, registry,
                                        true, timeoutMs);
    return result == HidCommandResult::success && reply[1] == acknowledged;
}
} // namespace

bool sendWirelessSetCommand (HidDevices& registry, int deviceId, int packetSize, std::uint8_t command,
                             const std::uint8_t* data, int count, std::uint8_t sub)
{
    if (! fitsPacket (packetSize, count))
        return false;

    // Zeroed, so the bytes after the data go out as 0.
    PacketBuffer packet {}, reply {};
    packet[0] = command;
    packet[1] = sub;
    if (count > 0)
        std::memcpy (packet.data() + 2, data, static_cast<std::size_t> (count));
    return exchangeAcknowledged (registry, deviceId, packetSize, packet, reply, setTimeoutMs);
}

bool sendWirelessGetCommand (HidDevices& registry, int deviceId, int packetSize, std::uint8_t command,
                             std::uint8_t* out, int count, std::uint8_t sub)
{
    if (! fitsPacket (packetSize, count))
        return false;

    PacketBuffer packet {}, reply {};
    packet[0] = command;
    packet[1] = getMarker;
    // A get has its marker in byte 1, so sub moves to byte 2, which the size check guarantees is
    // part of the packet. Here count limits the reply data, not the request.
    packet[2] = sub;
    if (! exchangeAcknowledged (registry, deviceId, packetSize, packet, reply, getTimeoutMs))
        return false;
    if (count > 0)
        std::memcpy (out, reply.data() + 2, static_cast<std::size_t> (count));
    return true;
}

bool sendWirelessByte (HidDevices& registry, int deviceId, int packetSize, std::uint8_t command,
                       std::uint8_t relayCommand, std::uint8_t value, bool relayed)
{
    // The two codes swap places: with command 6 and relay command 20, a relayed call sends 20, 6,
    // value and a direct one sends 6, 20, value.
    return relayed ? sendWirelessSetCommand (registry, deviceId, packetSize, relayCommand, &value, 1, command)
                   : sendWirelessSetCommand (registry, deviceId, packetSize, command, &value, 1, relayCommand);
}

bool writeWirelessName (HidDevices& registry, int deviceId, int packetSize, const juce::String& name,
                        std::uint8_t command)
{
    // The limit counts UTF-8 bytes, not characters, and the name must leave at least one zero byte
    // in the field as its terminator.
    const auto bytes = name.getNumBytesAsUTF8();
    if (bytes >= static_cast<std::size_t> (nameFieldSize))
        return false;

    std::array<std::uint8_t, nameFieldSize> field {};
    std::memcpy (field.data(), name.toRawUTF8(), bytes);
    // The whole field is sent, so zeros follow a short name.
    return sendWirelessSetCommand (registry, deviceId, packetSize, command, field.data(), nameFieldSize, 0);
}

juce::String decodeWirelessNameField (const std::uint8_t* field, std::size_t length)
{
    // Byte 21 always counts as the terminator, whatever the device sent there.
    const auto usable = std::min (length, static_cast<std::size_t> (nameFieldSize - 1));

    // A full run of 0x0F bytes is read as no name; a shorter field never takes this branch.
    if (usable == static_cast<std::size_t> (nameFieldSize - 1)
        && std::all_of (field, field + usable, [] (std::uint8_t b) { return b == 0x0F; }))
        return {};

    const auto end = std::find (field, field + usable, std::uint8_t { 0 });
    // One non-ASCII byte before the terminator discards the whole name; bytes after the terminator
    // are not looked at.
    if (std::any_of (field, end, [] (std::uint8_t b) { return b >= 0x80; }))
        return {};
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (field), static_cast<int> (end - field));
}

bool readWirelessName (HidDevices& registry, int deviceId, int packetSize, juce::String& name, std::uint8_t command)
{
    std::array<std::uint8_t, nameFieldSize> field {};
    if (! sendWirelessGetCommand (registry, deviceId, packetSize, command, field.data(), nameFieldSize, 0))
        return false;
    // An undecodable field still counts as a successful read and leaves name empty.
    name = decodeWirelessNameField (field.data(), field.size());
    return true;
}

bool exchangeWirelessRaw (HidDevices& registry, int deviceId, int packetSize, const std::uint8_t* payload,
                          std::uint32_t timeoutMs, std::uint8_t* reply)
{
    if (! isPacketSize (packetSize))
        return false;

    PacketBuffer packet {}, answer {};
    // Both payload and reply must hold packetSize bytes, as the copies take no other length.
    std::memcpy (packet.data(), payload, static_cast<std::size_t> (packetSize));
    const auto result = sendHidCommand (packetReportId, packet[0], packet.data(), static_cast<std::uint16_t> (packetSize),
                                        answer.data(), static_cast<std::uint8_t> (packetSize), deviceId, registry,
                                        true, timeoutMs);
    // Success means only that a reply with the same byte 0 arrived; the caller has to check the
    // status byte.
    if (result != HidCommandResult::success)
        return false;
    std::memcpy (reply, answer.data(), static_cast<std::size_t> (packetSize));
    return true;
}

bool exchangeWirelessReport1 (HidDevices& registry, int deviceId, const ControlPayload& payload, ControlPayload& reply)
{
    ControlPayload answer {};
    const auto result = sendHidCommand (controlReportId, payload[0], payload.data(), controlPayloadSize, answer.data(),
                                        controlPayloadSize, deviceId, registry, true, controlTimeoutMs);
    if (result != HidCommandResult::success)
        return false;
    reply = answer;
    return true;
}

bool queryCompactTransmitterStatus (HidDevices& registry, int deviceId, int channel, CompactTransmitterStatus& status)
{
    constexpr std::uint8_t compactStatusCommand = 0x55; // 'U'
    ControlPayload payload {}, reply {};
    payload[0] = compactStatusCommand;
    // Channels count from 0 here but from 1 in the request, so channel 0 is sent as 1.
    payload[1] = static_cast<std::uint8_t> (channel + 1);
    if (! exchangeWirelessReport1 (registry, deviceId, payload, reply))
        return false;
    status = CompactTransmitterStatus::parse (reply.data(), reply.size());
    // True means the receiver answered; whether a transmitter is present is told by
    // status.hasTransmitter().
    return true;
}
