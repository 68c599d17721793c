/*
 * Unpacks a transmitter's status record at fixed offsets and converts firmware words, a step the
 * compact status reply shares.
 */
#include "TransmitterStatus.h"

#include <hid/OpenHidDevice.h>

TransmitterStatus TransmitterStatus::parse (const std::uint8_t* data, std::size_t length)
{
    // Every read goes through this bound check, so a short record needs no separate test. A
    // two-byte value cut by the end keeps its low byte and gets 0 as its high byte.
    const auto u8 = [&] (std::size_t d) -> std::uint8_t { return d < length ? data[d] : 0; };
    const auto u16 = [&] (std::size_t d) { return static_cast<std::uint16_t> (u8 (d) | u8 (d + 1) << 8); };
    const auto u32 = [&] (std::size_t d) { return static_cast<std::uint32_t> (u16 (d)) | static_cast<std::uint32_t> (u16 (d + 2)) << 16; };

    TransmitterStatus status;
    // Offsets 4 to 7, 10 to 13 and 19 are not read.
    status.serialNumber = u32 (0);
    status.firmwareVersion = firmwareVersionFromWord (u16 (8));
    status.lockMute = u8 (14);
    status.recordingModeA = u8 (15);
    status.command6Value = u8 (16);
    status.recordingModeB = u8 (17);
    status.ledBrightness = u8 (18);
    status.buttonModeInput = u8 (20);
    status.lavalierGain = u8 (21);
    status.batteryLevel = u8 (22);
    status.productId = u16 (23);
    status.gainAssistMode = u8 (25);
    status.recordingModeC = u8 (26);
    status.gainAssistLevel = u8 (27);
    status.timeoutAndHighPass = u8 (28);
    return status;
}

FirmwareVersion firmwareVersionFromWord (std::uint16_t word)
{
    const auto bytes = versionBytesFromNumber (word);
    return { bytes[0], bytes[1], bytes[2] };
}
