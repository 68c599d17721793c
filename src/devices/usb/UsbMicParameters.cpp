/*
 * Setting and reading share one path: each builds a packet and hands it to exchange, which looks
 * up the report id, sends the packet and has acknowledgedParameterValue judge the reply. An empty
 * optional stands for failure at any of these steps, so a caller can't tell a missing report id
 * from a refusal.
 */
#include "UsbMicParameters.h"

#include "UsbMicReportId.h"

#include <devices/SendHidCommand.h>

#include <array>

namespace
{
constexpr std::uint8_t acknowledged = 0x41; // 'A'
constexpr std::uint8_t setOperation = 0;
constexpr std::uint8_t getOperation = 1;

using Packet = std::array<std::uint8_t, UsbMicParameters::payloadSize>;

std::optional<std::uint8_t> exchange (HidDevices& registry, int deviceId, const Packet& request, std::uint32_t budgetMs)
{
    std::uint8_t reportId = 0;
    if (! usbMicReportId (registry, deviceId, reportId))
        return std::nullopt;

    Packet reply {};
    constexpr auto size = static_cast<std::uint8_t> (UsbMicParameters::payloadSize);
    if (sendHidCommand (reportId, request[0], request.data(), size, reply.data(), size, deviceId, registry, true, budgetMs)
        != HidCommandResult::success)
        return std::nullopt;
    return acknowledgedParameterValue (reply.data(), reply.size());
}
} // namespace

bool setUsbMicParameter (HidDevices& registry, int deviceId, std::uint8_t parameterId, std::uint8_t value,
                         std::uint32_t budgetMs)
{
    // The bytes after the first three are zero-filled by the aggregate initialization. The reply's
    // value byte is ignored here; only its presence counts, as the sign of an acknowledgement.
    return exchange (registry, deviceId, Packet { parameterId, setOperation, value }, budgetMs).has_value();
}

bool getUsbMicParameter (HidDevices& registry, int deviceId, std::uint8_t parameterId, std::uint8_t& value)
{
    const auto answer = exchange (registry, deviceId, Packet { parameterId, getOperation, 0 },
                                  UsbMicParameters::replyBudgetMs);
    if (! answer)
        return false;
    value = *answer;
    return true;
}

std::optional<std::uint8_t> acknowledgedParameterValue (const std::uint8_t* reply, std::size_t length)
{
    // The length test comes first so that a short buffer is never indexed. The bytes {4, 0x41, 30}
    // give 30, while {4, 0x41} gives none.
    if (length < 3 || reply[1] != acknowledged)
        return std::nullopt;
    return reply[2];
}
