/*
 * Runs one command as write, optional clear and wait, reporting which stage failed.
 */
#include "SendHidCommand.h"

#include <hid/HidDevices.h>
#include <hid/HidReports.h>

#include <cstring>

HidCommandResult sendHidCommand (std::uint8_t reportId, std::uint8_t expectedReply, const std::uint8_t* payload,
                                 std::uint16_t payloadLength, std::uint8_t* reply, std::uint8_t replyCapacity,
                                 int deviceId, HidDevices& registry, bool replyWanted, std::uint32_t timeoutMs)
{
    // Held until return, so the reply is awaited under the same lock as the write and no other
    // holder's exchange can come between them.
    std::lock_guard exchange (registry.getExchangeLock());

    if (! registry.writeReport (deviceId, reportId, payload, payloadLength))
        return HidCommandResult::writeFailed;

    if (! replyWanted)
        return HidCommandResult::success;

    // Bytes the read leaves unwritten are then 0 instead of old buffer contents.
    if (replyCapacity > 0)
        std::memset (reply, 0, replyCapacity);
    return readReportMatching (expectedReply, reply, replyCapacity, deviceId, registry, timeoutMs)
               ? HidCommandResult::success
               : HidCommandResult::noReply;
}
