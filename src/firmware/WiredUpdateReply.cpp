/*
 * Decodes reply bytes in layers: readQuery relies on isAccepted, which relies on statusOf to match
 * the command letter and find the status.
 */
#include "WiredUpdateReply.h"

std::optional<std::uint8_t> WiredUpdateReply::statusOf (std::uint8_t command, const std::uint8_t* reply, std::size_t length)
{
    if (reply == nullptr || length < 2 || reply[0] != command)
        return std::nullopt;
    return reply[1];
}

bool WiredUpdateReply::isAccepted (std::uint8_t command, const std::uint8_t* reply, std::size_t length)
{
    // An empty optional equals no value, so a missing, short or foreign reply is not accepted.
    return statusOf (command, reply, length) == accepted;
}

std::optional<WiredUpdateReply::Query> WiredUpdateReply::readQuery (const std::uint8_t* reply, std::size_t length)
{
    if (length < 8 || ! isAccepted ('I', reply, length))
        return std::nullopt;

    Query query;
    query.version = { reply[3], static_cast<std::uint8_t> (reply[2] >> 4), static_cast<std::uint8_t> (reply[2] & 0x0F) };
    // Low byte first: 0x00 0x04 gives 1024.
    query.blockLength = static_cast<std::uint16_t> (reply[4] | reply[5] << 8);
    query.secondValue = static_cast<std::uint16_t> (reply[6] | reply[7] << 8);
    return query;
}
