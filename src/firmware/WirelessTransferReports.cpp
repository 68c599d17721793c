/*
 * Encodes and decodes the byte layouts of the loader and page reports without touching a device or
 * keeping state. The readers check the size before they index, and report a mismatch as an empty
 * optional, false or the kind "other". The builders refuse input that would not fit its report or
 * length field. The two integer readers at the top check nothing: their callers must have four
 * bytes ready.
 */
#include "WirelessTransferReports.h"

#include <algorithm>

namespace WirelessTransfer
{
std::uint32_t readLittleEndian32 (const std::uint8_t* bytes) noexcept
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit. 78 56 34 12 reads as 0x12345678.
    return static_cast<std::uint32_t> (bytes[0]) | static_cast<std::uint32_t> (bytes[1]) << 8
           | static_cast<std::uint32_t> (bytes[2]) << 16 | static_cast<std::uint32_t> (bytes[3]) << 24;
}

std::uint32_t readBigEndian32 (const std::uint8_t* bytes) noexcept
{
    return static_cast<std::uint32_t> (bytes[0]) << 24 | static_cast<std::uint32_t> (bytes[1]) << 16
           | static_cast<std::uint32_t> (bytes[2]) << 8 | static_cast<std::uint32_t> (bytes[3]);
}

std::optional<CreditReport> readCreditReport (const std::uint8_t* report, std::size_t size) noexcept
{
    // The last of the three counts ends at byte 13, hence 14. Byte 1 is not looked at.
    if (size < 14 || report[0] != creditMark)
        return std::nullopt;
    return CreditReport { readLittleEndian32 (report + 2), readLittleEndian32 (report + 6), readLittleEndian32 (report + 10) };
}

std::optional<std::uint32_t> creditFor (const CreditReport& report, std::uint32_t offsetSent, std::uint32_t regionStart) noexcept
{
    if (report.region != regionStart && report.region != 0)
        return std::nullopt;

    // Signed 64-bit differences let a count that is behind come out negative, where 32-bit
    // unsigned ones would wrap to a huge value.
    const auto backlog = std::int64_t { report.received } - std::int64_t { report.written };
    const auto lag = std::int64_t { report.written } - std::int64_t { offsetSent };
    if (backlog < 0 || backlog >= creditWindow || lag < -creditWindow || lag > 0)
        return std::nullopt;

    // With 20,000 sent and 16,000 written, lag is -4,000 and the credit 10,000. At a lag of
    // -14,000 nothing is granted, so the caller never gets a credit of zero.
    const auto credit = lag + creditHeadroom;
    if (credit < 1)
        return std::nullopt;
    return static_cast<std::uint32_t> (credit);
}

bool isLoaderCompletion (const std::uint8_t* report, std::size_t size, std::optional<std::uint8_t> command,
                         std::optional<std::uint32_t> value) noexcept
{
    if (size < 2 || report[1] != acknowledged)
        return false;
    if (command && report[0] != *command)
        return false;
    if (value && (size < 6 || readLittleEndian32 (report + 2) != *value))
        return false;
    return true;
}

PageAnswer readPageAnswer (const std::uint8_t* report, std::size_t size) noexcept
{
    // Starts as "other", which is also what a known letter in too short a report stays.
    PageAnswer answer;
    if (size >= 2 && report[0] == 'S')
    {
        answer.kind = PageAnswer::Kind::ended;
        answer.status = report[1];
    }
    else if (size >= 6 && (report[0] == 'A' || report[0] == 'C'))
    {
        answer.kind = PageAnswer::Kind::taken;
        answer.nextOffset = readBigEndian32 (report + 2);
    }
    return answer;
}

bool isSuccessfulEnd (std::uint8_t status) noexcept
{
    return status == 'D' || status == 'O' || status == 'R';
}

std::optional<std::array<std::uint8_t, loaderCommandBytes>> loaderCommand (std::uint8_t letter, const std::vector<std::uint8_t>& parameters)
{
    if (parameters.size() > loaderCommandBytes - 1)
        return std::nullopt;
    // Zeroed first, so parameter bytes that are not given go out as 0.
    std::array<std::uint8_t, loaderCommandBytes> payload {};
    payload[0] = letter;
    std::copy (parameters.begin(), parameters.end(), payload.begin() + 1);
    return payload;
}

std::vector<std::uint8_t> regionParameters (std::uint32_t start, std::uint32_t length, std::vector<std::uint8_t> flags)
{
    std::vector<std::uint8_t> parameters;
    // Low byte first: 0x1200 becomes 00 12 00 00.
    for (const auto value : { start, length })
        for (int shift = 0; shift < 32; shift += 8)
            parameters.push_back (static_cast<std::uint8_t> (value >> shift));
    parameters.insert (parameters.end(), flags.begin(), flags.end());
    return parameters;
}

std::optional<std::vector<std::uint8_t>> ramImageFrame (const std::uint8_t* data, std::size_t size)
{
    if (size > maxRamImageBytes)
        return std::nullopt;

    // The size check above also keeps the length within its two bytes.
    std::vector<std::uint8_t> frame;
    frame.reserve (size + 3);
    frame.push_back (static_cast<std::uint8_t> (size));
    frame.push_back (static_cast<std::uint8_t> (size >> 8));
    std::uint8_t parity = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        frame.push_back (data[i]);
        parity ^= data[i];
    }
    frame.push_back (parity);
    return frame;
}
} // namespace WirelessTransfer
