#pragma once

#include <firmware/catalogue/FirmwareVersion.h>

#include <cstdint>
#include <optional>

/** What a receiver reports of one transmitter in its short status reply to 'U' (report 1). */
struct CompactTransmitterStatus
{
    /** A transmitter reported this way is always this product. */
    static constexpr std::uint16_t productId = 105;
    static constexpr std::size_t replyLength = 16;

    /** Reply bytes 2 to 5, little-endian; 0 means no transmitter on the channel. */
    std::uint32_t firmwareWord = 0;
    FirmwareVersion firmwareVersion;
    std::uint8_t batteryLevel = 0;
    /** Reply byte 10 as sent: 0 to 3 stand for the brightness values 223, 254, 1 and 2. */
    std::uint8_t ledCode = 0;
    /** The device's noise-reduction mode; 0, 3 and 6 are valid. */
    std::uint8_t noiseReductionMode = 0;

    bool hasTransmitter() const { return firmwareWord != 0; }
    /** The LED brightness the code stands for; none for a code outside 0 to 3. */
    std::optional<std::uint8_t> ledBrightness() const;
    bool noiseReductionModeIsValid() const;

    /** Reads the reply (byte 0 is the echoed 'U'); bytes beyond length read as 0. */
    static CompactTransmitterStatus parse (const std::uint8_t* reply, std::size_t length);
};
