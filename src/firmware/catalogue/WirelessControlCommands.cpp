/*
 * Sends 16-byte control reports and judges the replies. sendWirelessCommand does each write and
 * wait; the query, mode and probe calls wrap it, adding a claim on the device and a fixed wait.
 */
#include "WirelessControlCommands.h"

#include <hid/HidDevices.h>
#include <hid/HidReports.h>

#include <algorithm>
#include <mutex>

namespace
{
constexpr std::uint8_t controlReportId = 1;
constexpr std::uint32_t queryWaitMs = 2000;
constexpr std::uint8_t acknowledged = 0x41; // 'A'
} // namespace

bool wirelessCommandAwaitsReply (std::uint8_t command) noexcept
{
    return command != 'R' && command != 'Y' && command != 'Z';
}

bool sendWirelessCommand (std::uint8_t command, int deviceId, std::uint32_t timeoutMs, HidDevices& registry,
                          WirelessReply& reply, std::initializer_list<std::uint8_t> parameters)
{
    WirelessReply payload {};
    // Byte 0 is the letter, which leaves 15 bytes; a 16th parameter would overrun the copy below.
    // Nothing has been written to the device at this point.
    if (parameters.size() > payload.size() - 1)
        return false;
    payload[0] = command;
    std::copy (parameters.begin(), parameters.end(), payload.begin() + 1);

    // Held until return, so that another exchange under the same lock cannot come between this
    // write and its reply.
    std::lock_guard exchangeGuard (registry.getExchangeLock());
    if (! registry.writeReport (deviceId, controlReportId, payload.data(), static_cast<std::uint16_t> (payload.size())))
        return false;
    // Without this return, a command that gets no reply would wait out timeoutMs and be reported
    // as failed.
    if (! wirelessCommandAwaitsReply (command))
        return true;
    return readReportMatching (command, reply.data(), static_cast<std::uint8_t> (reply.size()), deviceId, registry, timeoutMs)
           && reply[1] == acknowledged;
}

bool sendWirelessQuery (int deviceId, std::uint8_t command, std::uint8_t& value, HidDevices& registry)
{
    const auto claim = HidDevices::acquire (registry, deviceId);
    WirelessReply reply {};
    if (! sendWirelessCommand (command, deviceId, queryWaitMs, registry, reply))
        return false;
    value = reply[2];
    return true;
}

bool sendWirelessQueryB (int deviceId, std::uint8_t& value, HidDevices& registry)
{
    return sendWirelessQuery (deviceId, 'B', value, registry);
}

bool sendWirelessModeCommand (int deviceId, HidDevices& registry, bool on, bool flag)
{
    const auto claim = HidDevices::acquire (registry, deviceId);
    WirelessReply reply {};
    // The flag is sent inverted: on with flag true sends 'Y', 0, and off with flag false sends
    // 'N', 1.
    return sendWirelessCommand (static_cast<std::uint8_t> (on ? 'Y' : 'N'), deviceId, queryWaitMs, registry, reply,
                                { static_cast<std::uint8_t> (flag ? 0 : 1) });
}

bool probeWirelessDevice (int deviceId, HidDevices& registry)
{
    const auto claim = HidDevices::acquire (registry, deviceId);
    WirelessReply reply {};
    // Byte 2 counts only after an acknowledgement. A refusal, a time-out or a non-zero byte 2 all
    // lead to 'v', so a silent unit costs two waits, about 4000 ms.
    if (sendWirelessCommand ('w', deviceId, queryWaitMs, registry, reply) && reply[2] == 0)
        return true;
    return sendWirelessCommand ('v', deviceId, queryWaitMs, registry, reply);
}
