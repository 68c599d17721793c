/*
 * Decodes a receiver's short status reply into plain fields. Parsing rejects nothing: the LED and
 * noise-reduction bytes are stored raw, and the two query methods judge them later.
 */
#include "CompactTransmitterStatus.h"

#include "TransmitterStatus.h"

#include <array>

std::optional<std::uint8_t> CompactTransmitterStatus::ledBrightness() const
{
    constexpr std::array<std::uint8_t, 4> brightness { 223, 254, 1, 2 };
    if (ledCode < brightness.size())
        return brightness[ledCode];
    return std::nullopt;
}

bool CompactTransmitterStatus::noiseReductionModeIsValid() const
{
    return noiseReductionMode == 0 || noiseReductionMode == 3 || noiseReductionMode == 6;
}

CompactTransmitterStatus CompactTransmitterStatus::parse (const std::uint8_t* reply, std::size_t length)
{
    const auto byte = [&] (std::size_t offset) -> std::uint32_t { return offset < length ? reply[offset] : 0u; };

    CompactTransmitterStatus status;
    status.firmwareWord = byte (2) | byte (3) << 8 | byte (4) << 16 | byte (5) << 24;
    // The cast keeps bits 0 to 15, so the version comes from reply bytes 2 and 3 alone, while
    // hasTransmitter() tests all four bytes.
    status.firmwareVersion = firmwareVersionFromWord (static_cast<std::uint16_t> (status.firmwareWord));
    status.batteryLevel = static_cast<std::uint8_t> (byte (9));
    status.ledCode = static_cast<std::uint8_t> (byte (10));
    status.noiseReductionMode = static_cast<std::uint8_t> (byte (11));
    return status;
}
