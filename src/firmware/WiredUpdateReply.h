#pragma once

#include <firmware/catalogue/FirmwareVersion.h>

#include <cstddef>
#include <cstdint>
#include <optional>

/** The replies of a wired device in firmware update: the updater keeps the first bytes of the input
    report that answers a command (after the report id); byte 0 repeats the command letter, byte 1 is
    the status, 'A' when accepted. Pure functions of the bytes given; they read no further than size.
    Any thread. */
struct WiredUpdateReply
{
    /** The bytes kept of each reply. */
    static constexpr std::size_t size = 9;
    static constexpr std::uint8_t accepted = 'A';
    /** 'U' answered so: the device takes the second image at once, without leaving the bus. */
    static constexpr std::uint8_t notNeeded = 'N';

    /** What the answer to 'I' tells. */
    struct Query
    {
        FirmwareVersion version;           // from bytes 3 (major) and 2 (minor high nibble, patch low)
        std::uint16_t blockLength = 0;     // bytes 4-5, little-endian
        std::uint16_t secondValue = 0;     // bytes 6-7, little-endian; nothing uses it
    };

    /** The status byte of a reply to command; nothing when the reply is shorter than two bytes or
        answers another command. */
    static std::optional<std::uint8_t> statusOf (std::uint8_t command, const std::uint8_t* reply, std::size_t size);

    /** Whether the reply answers command with 'A'. */
    static bool isAccepted (std::uint8_t command, const std::uint8_t* reply, std::size_t size);

    /** The answer to 'I': nothing unless it is accepted and holds bytes 0 to 7. */
    static std::optional<Query> readQuery (const std::uint8_t* reply, std::size_t size);
};
