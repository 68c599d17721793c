#pragma once

#include <firmware/catalogue/FirmwareVersion.h>

#include <cstdint>

/** A receiver's status record of one transmitter channel: the data of the reply to get 11 + c, read
    little-endian from reply byte 2 (offsets here count from there). With 27-byte packets the record
    ends after offset 24 and the later fields read as 0. The feature blocks interpret the raw inputs. */
struct TransmitterStatus
{
    std::uint32_t serialNumber = 0;
    FirmwareVersion firmwareVersion;
    std::uint8_t lockMute = 0;        // non-zero = on; also an input of the button mode
    std::uint8_t recordingModeA = 0;
    std::uint8_t command6Value = 0;
    std::uint8_t recordingModeB = 0;
    std::uint8_t ledBrightness = 0;
    std::uint8_t buttonModeInput = 0;
    std::uint8_t lavalierGain = 0;
    std::uint8_t batteryLevel = 0;
    /** 0 = no transmitter on this channel. */
    std::uint16_t productId = 0;
    std::uint8_t gainAssistMode = 0;
    std::uint8_t recordingModeC = 0;
    std::uint8_t gainAssistLevel = 0;
    /** Bit 0: time-out enabled; bits 1-2: high-pass setting; upper bits ignored. */
    std::uint8_t timeoutAndHighPass = 0;

    bool hasTransmitter() const { return productId != 0; }
    bool timeoutEnabled() const { return (timeoutAndHighPass & 1) != 0; }
    std::uint8_t highPassSetting() const { return static_cast<std::uint8_t> ((timeoutAndHighPass >> 1) & 3); }

    /** Reads the record from data (reply byte 2 on), length bytes of it (packet size - 2); fields
        beyond length read as 0. */
    static TransmitterStatus parse (const std::uint8_t* data, std::size_t length);
};

/** A transmitter's 16-bit firmware word: major = bits 8-15, minor = bits 4-7, patch = bits 0-3. */
FirmwareVersion firmwareVersionFromWord (std::uint16_t word);
