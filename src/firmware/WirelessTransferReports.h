#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/** The reports of a wireless kit unit's firmware transfer, as data: the ids, sizes and waits of the
    loader commands (report 3), loader data (report 5) and application pages (report 7), and readers
    of the unit's answers that look only at the bytes they are given. Report-1 commands are in
    firmware/catalogue/WirelessControlCommands.h. Multi-byte values are little-endian unless said.
    Pure; any thread. */
namespace WirelessTransfer
{
inline constexpr std::uint8_t loaderCommandReportId = 3;
inline constexpr std::uint8_t loaderDataReportId = 5;
inline constexpr std::uint8_t applicationPageReportId = 7;

/** A loader command: the letter, then up to 15 parameter bytes. */
inline constexpr std::size_t loaderCommandBytes = 16;
/** A loader data report: 1072 data bytes, or a 16-bit length and up to 1070 data bytes. */
inline constexpr std::size_t loaderDataBytes = 1072;
inline constexpr std::size_t loaderDataBytesWithLength = 1070;
/** The most bytes one sendLoaderData call carries (its length and position are 16-bit). */
inline constexpr std::size_t maxLoaderDataPerCall = 65535;
/** An application page. */
inline constexpr std::size_t applicationPageBytes = 1536;
/** The flash page that regions are padded to. */
inline constexpr std::uint32_t flashPageBytes = 256;

/** What is read of a loader command's reply, of the loader's own reports and of a page answer. */
inline constexpr std::size_t loaderReplyBytes = 12;
inline constexpr std::size_t loaderReportBytes = 60;
inline constexpr std::size_t pageAnswerBytes = 8;

/** Waits, in milliseconds. */
inline constexpr std::uint32_t loaderReplyWaitMs = 2000;
inline constexpr std::uint32_t loaderCreditWaitMs = 15000;
inline constexpr std::uint32_t loaderAckWaitMs = 5000;
inline constexpr std::uint32_t pageAnswerWaitMs = 4000;

/** A flow-control credit is the written count + creditHeadroom - the bytes sent. */
inline constexpr std::int64_t creditHeadroom = 14000;
/** Received - written must stay below this, and the written count may lag the bytes sent by as much. */
inline constexpr std::int64_t creditWindow = 15000;

/** Loader command letters. */
inline constexpr std::uint8_t loaderUpload = 'U';      // one parameter 'S': RAM frames follow
inline constexpr std::uint8_t loaderRunning = 'F';     // reply byte 2 = 1 when the loader runs
inline constexpr std::uint8_t verifyMain = 'V';        // start, length: CRC-32 in reply bytes 2..5
inline constexpr std::uint8_t verifyRadio = 'A';
inline constexpr std::uint8_t programMain = 'P';       // start, length, flags 0, 0, 1
inline constexpr std::uint8_t programRadio = 'N';      // start, length, flags 1, 0, 0 (or 0, 0, flags 0, 1, 0: prepare)
inline constexpr std::uint8_t acknowledged = 'A';
inline constexpr std::uint8_t creditMark = 'C';

/** A flow-control report: byte 0 'C', then received count R, written count W and the region start (0:
    any region), from byte 2. */
struct CreditReport
{
    std::uint32_t received = 0;
    std::uint32_t written = 0;
    std::uint32_t region = 0;
};

/** The flow-control fields of report, when it is one (byte 0 'C' and 14 bytes at least). */
std::optional<CreditReport> readCreditReport (const std::uint8_t* report, std::size_t size) noexcept;

/** The credit a report grants after offsetSent bytes of the region starting at regionStart: its
    region is regionStart or 0, R - W is 0 to 14,999, W - offsetSent is -15,000 to 0, and W + 14,000 -
    offsetSent is at least 1. Nothing otherwise. */
std::optional<std::uint32_t> creditFor (const CreditReport& report, std::uint32_t offsetSent, std::uint32_t regionStart) noexcept;

/** A completion: byte 1 'A', byte 0 command when one is given, bytes 2..5 value when one is given. */
bool isLoaderCompletion (const std::uint8_t* report, std::size_t size, std::optional<std::uint8_t> command,
                         std::optional<std::uint32_t> value) noexcept;

/** An answer to an application page. */
struct PageAnswer
{
    enum class Kind
    {
        ended,    // 'S': the unit ended the upload, status tells how
        taken,    // 'A' or 'C': the page was taken; nextOffset is the offset wanted next
        other     // anything else: the page failed
    };

    Kind kind = Kind::other;
    std::uint8_t status = 0;
    std::uint32_t nextOffset = 0;
};

/** The answer that report holds (8 bytes are read; nextOffset is big-endian in bytes 2..5). */
PageAnswer readPageAnswer (const std::uint8_t* report, std::size_t size) noexcept;

/** 'D', 'O' and 'R': the upload ended well. */
bool isSuccessfulEnd (std::uint8_t status) noexcept;

/** A loader command report: letter, then parameters (at most 15; nothing when there are more). */
std::optional<std::array<std::uint8_t, loaderCommandBytes>> loaderCommand (std::uint8_t letter, const std::vector<std::uint8_t>& parameters);

/** The parameters of 'V', 'A', 'P' and 'N': start, length, then the flag bytes. */
std::vector<std::uint8_t> regionParameters (std::uint32_t start, std::uint32_t length, std::vector<std::uint8_t> flags = {});

/** The most bytes a RAM image may hold: its frame (length, data, XOR) goes in one sendLoaderData call. */
inline constexpr std::size_t maxRamImageBytes = maxLoaderDataPerCall - 3;

/** The frame of a RAM image: its 16-bit length, the data, and the XOR of all data bytes. Nothing for
    an image longer than maxRamImageBytes. */
std::optional<std::vector<std::uint8_t>> ramImageFrame (const std::uint8_t* data, std::size_t size);

std::uint32_t readLittleEndian32 (const std::uint8_t* bytes) noexcept;
std::uint32_t readBigEndian32 (const std::uint8_t* bytes) noexcept;
} // namespace WirelessTransfer
