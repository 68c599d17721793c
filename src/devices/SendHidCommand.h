#pragma once

#include <cstdint>

class HidDevices;

/** Outcome of one request-and-reply exchange with a device. */
enum class HidCommandResult : int
{
    success = 0,
    writeFailed = 1,
    noReply = 2
};

/** One command and its reply as one unit: holds the registry's exchange lock for the whole call,
    writes the report, and when a reply is wanted clears the reply buffer and waits up to timeoutMs for
    a report whose first payload byte is expectedReply. */
HidCommandResult sendHidCommand (std::uint8_t reportId, std::uint8_t expectedReply, const std::uint8_t* payload,
                                 std::uint16_t payloadLength, std::uint8_t* reply, std::uint8_t replyCapacity,
                                 int deviceId, HidDevices& registry, bool replyWanted, std::uint32_t timeoutMs);
