/*
 * Builds each packet in one reused stream and hands a copy to the callback before starting the
 * next. Because that stream is shared, two calls on one object must not overlap.
 */
#include "HidPacketiser.h"

std::size_t HidPacketiser::countPackets (std::size_t messageSize)
{
    if (messageSize == 0)
        return 0;
    if (messageSize <= firstPacketPayload)
        return 1;
    // Rounds up: 507 bytes leave 256 after the first packet, and (256 + 254) / 255 = 2, so 3
    // packets.
    return 1 + (messageSize - firstPacketPayload + packetSize - 1) / packetSize;
}

void HidPacketiser::packetise (const void* data, std::size_t size,
                               const std::function<void (juce::MemoryBlock, bool)>& onPacket)
{
    if (size == 0 || size > 0xFFFFFFFFull)
        return;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::size_t done = 0;
    bool first = true;

    while (done < size)
    {
        stream.reset();
        std::size_t room = packetSize;
        if (first)
        {
            stream.writeInt (static_cast<int> (static_cast<std::uint32_t> (size))); // little-endian
            room = firstPacketPayload;
            first = false;
        }
        const auto chunk = std::min (room, size - done);
        stream.write (bytes + done, chunk);
        done += chunk;
        // The stream's size already includes the length field, so first packets need no special
        // case.
        stream.writeRepeatedByte (0, packetSize - stream.getDataSize());
        onPacket (juce::MemoryBlock (stream.getData(), stream.getDataSize()), done == size);
    }
}
