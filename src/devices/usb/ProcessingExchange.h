#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class HidDevices;

// The processing exchange of the USB microphones: reads and writes the on-device compressor, noise
// gate, exciter and bass enhancer on report 4 or 6 (usbMicProcessingReportId). Request, 28 bytes:
// [block id, command, ...]; the reply echoes the block id, byte 1 'A' acknowledges, a get's data follow
// from byte 2. 500 ms per exchange. Every call uses a reply buffer of its own and hands the reply out
// only on 'A'; a device without a report id fails before any write. The caller holds a claim on the open
// device; any thread.

namespace ProcessingExchange
{
constexpr std::size_t packetSize = 28;
constexpr std::uint32_t replyBudgetMs = 500;

enum class Command : std::uint8_t
{
    setBlock = 0,
    getBlock = 1,
    setField = 2,
    getField = 3
};

/** Block index within a channel. */
enum class Block : int
{
    compressor = 0,
    noiseGate = 1,
    exciter = 2,
    bassEnhancer = 3
};

using Packet = std::array<std::uint8_t, packetSize>;

/** channel x 4 + block index; channel 1 is the second input of a two-input device. */
constexpr std::uint8_t blockId (int channel, Block block)
{
    return static_cast<std::uint8_t> (channel * 4 + static_cast<int> (block));
}
} // namespace ProcessingExchange

/** A packet the caller built whole; expects its byte 0 back. True on a reply with 'A', which then
    lands in reply. */
bool exchangeProcessing (HidDevices& registry, int deviceId, const ProcessingExchange::Packet& packet,
                         ProcessingExchange::Packet& reply);

/** [block id, 1]: the block image arrives from reply byte 2. */
bool getProcessingBlock (HidDevices& registry, int deviceId, std::uint8_t blockId, ProcessingExchange::Packet& reply);

/** [block id, 3, field index]: the field's value bytes arrive from reply byte 2. */
bool getProcessingField (HidDevices& registry, int deviceId, std::uint8_t blockId, std::uint8_t fieldIndex,
                         ProcessingExchange::Packet& reply);

/** [block id, 0, image...]: the block image (at most 26 bytes) from byte 2. */
bool setProcessingBlock (HidDevices& registry, int deviceId, std::uint8_t blockId, const std::uint8_t* image,
                         std::size_t imageLength);

/** [block id, 2, field index, value...]: values holds the field's value bytes from byte 3 on; its
    bytes 0 to 2 are replaced. */
bool setProcessingField (HidDevices& registry, int deviceId, std::uint8_t blockId, std::uint8_t fieldIndex,
                         ProcessingExchange::Packet values);

/** Whether a processing reply acknowledges (byte 1 'A'). Reads at most length bytes. */
bool isAcknowledgedProcessingReply (const std::uint8_t* reply, std::size_t length);
