#include "WirelessControlCommands.h"

#include <hid/HidDevices.h>
#include <hid/HidReports.h>

#include <array>
#include <mutex>
#include <optional>

namespace
{
constexpr std::uint8_t controlReportId = 1;
constexpr std::uint32_t replyBudgetMs = 2000;
constexpr std::uint8_t acknowledged = 0x41; // 'A'

using Payload = std::array<std::uint8_t, 16>;

// One command under the exchange lock. Without a reply wanted, an empty reply on a successful write;
// none when the write failed or the awaited reply did not come.
std::optional<Payload> exchange (HidDevices& registry, int deviceId, const Payload& payload, bool replyWanted)
{
    std::lock_guard exchangeGuard (registry.getExchangeLock());
    if (! registry.writeReport (deviceId, controlReportId, payload.data(), static_cast<std::uint16_t> (payload.size())))
        return std::nullopt;
    Payload reply {};
    if (replyWanted && ! readReportMatching (payload[0], reply.data(), reply.size(), deviceId, registry, replyBudgetMs))
        return std::nullopt;
    return reply;
}

std::optional<Payload> acknowledgedReply (HidDevices& registry, int deviceId, std::uint8_t command)
{
    auto reply = exchange (registry, deviceId, Payload { command }, true);
    if (reply && (*reply)[1] == acknowledged)
        return reply;
    return std::nullopt;
}
} // namespace

bool sendWirelessQuery (int deviceId, std::uint8_t command, std::uint8_t& value, HidDevices& registry)
{
    const auto claim = HidDevices::acquire (registry, deviceId);
    const auto reply = acknowledgedReply (registry, deviceId, command);
    if (! reply)
        return false;
    value = (*reply)[2];
    return true;
}

bool sendWirelessQueryB (int deviceId, std::uint8_t& value, HidDevices& registry)
{
    return sendWirelessQuery (deviceId, 'B', value, registry);
}

bool sendWirelessModeCommand (int deviceId, HidDevices& registry, bool on, bool flag)
{
    const auto claim = HidDevices::acquire (registry, deviceId);
    const Payload payload { static_cast<std::uint8_t> (on ? 'Y' : 'N'), static_cast<std::uint8_t> (flag ? 0 : 1) };
    const auto reply = exchange (registry, deviceId, payload, ! on);
    return reply && (on || (*reply)[1] == acknowledged);
}

bool probeWirelessDevice (int deviceId, HidDevices& registry)
{
    const auto claim = HidDevices::acquire (registry, deviceId);
    if (const auto reply = acknowledgedReply (registry, deviceId, 'w'); reply && (*reply)[2] == 0)
        return true;
    return acknowledgedReply (registry, deviceId, 'v').has_value();
}
